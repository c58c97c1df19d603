// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/popup_menu.h"

#include "kit/skin.h"
#include "kit/window_placement.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// The menu's window: a white sheet framed in the second style colour, entries
// written in the first, the entry under the pointer (or chosen with the arrow
// keys, or whose submenu is open) marked with the skin's accent. While a
// submenu is open it is the active pop-up and gets every mouse event; what
// lands on its parent's window is handed over to the parent.
class PopupMenu::Window : public QWidget
{
public:
    static constexpr int kPadding = 4;
    // A submenu overlaps its parent's frame by this much.
    static constexpr int kSubmenuOverlap = 3;

    explicit Window(PopupMenu &menu)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_menu(menu)
    {
        setObjectName(menu.m_parent ? QStringLiteral("LayerSubmenu") : QStringLiteral("LayerMenu"));
        setMouseTracking(true);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFocusPolicy(Qt::StrongFocus);
        setFont(PopupMenu::font());
    }

    void prepare()
    {
        m_hovered = -1;
        int height = 2 * kPadding;
        int width = kMinWidth;
        const QFontMetrics metrics(font());
        const int gutter = m_menu.anyCheckable() ? kCheckGutter : 0;
        for (const Entry &entry : m_menu.m_entries) {
            height += entry.separator ? kSeparatorHeight : m_menu.m_style.entryHeight;
            if (!entry.separator) {
                int tail = entry.keys.isEmpty() ? 0 : kKeysGap + metrics.horizontalAdvance(entry.keys);
                if (entry.submenu)
                    tail = qMax(tail, kArrowWidth);
                width =
                    qMax(width,
                         metrics.horizontalAdvance(entry.text) + tail + gutter + kTextLeft + kTextRight + 2 * kPadding);
            }
        }
        resize(width, height);
    }

    QRect entryRect(int index) const
    {
        int y = kPadding;
        for (int i = 0; i < m_menu.m_entries.size(); ++i) {
            const int h = m_menu.m_entries.at(i).separator ? kSeparatorHeight : m_menu.m_style.entryHeight;
            if (i == index)
                return QRect(kPadding, y, width() - 2 * kPadding, h);
            y += h;
        }
        return QRect();
    }

    int entryAt(QPoint pos) const
    {
        for (int i = 0; i < m_menu.m_entries.size(); ++i) {
            const QRect row = entryRect(i);
            if (pos.y() >= row.top() && pos.y() <= row.bottom() && pos.x() >= 0 && pos.x() < width())
                return i;
        }
        return -1;
    }

    void highlightFirst()
    {
        m_hovered = -1;
        step(1);
    }

    // The pointer moved to `pos` (this window's pixels) while a submenu of this
    // menu had the mouse.
    void hoverFromSubmenu(QPoint pos)
    {
        const int entry = entryAt(pos);
        if (entry < 0 || entry == openSubmenu() || !choosable(entry))
            return;
        closeSubmenus();
        setHovered(entry);
        if (m_menu.m_entries.at(entry).submenu)
            openSubmenu(entry, false);
    }

    // A button went up at `pos` (this window's pixels) while a submenu of this menu had the mouse.
    void releaseFromSubmenu(QPoint pos)
    {
        const int entry = entryAt(pos);
        if (entry < 0 || entry == openSubmenu() || !m_menu.m_entries.at(entry).enabled)
            return;
        if (m_menu.m_entries.at(entry).submenu)
            openSubmenu(entry, false);
        else
            chooseAndClose(entry);
    }

    // A submenu closed: its entry keeps the mark, so the keys go on from there.
    void markEntryOf(const PopupMenu *submenu)
    {
        for (int i = 0; i < m_menu.m_entries.size(); ++i)
            if (m_menu.m_entries.at(i).submenu == submenu)
                m_hovered = i;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor first = m_menu.m_style.firstColour;
        const QColor second = m_menu.m_style.secondColour;
        const Skin skin;
        const int gutter = m_menu.anyCheckable() ? kCheckGutter : 0;
        const int open = openSubmenu();
        painter.fillRect(rect(), skin.panel);
        for (int i = 0; i < m_menu.m_entries.size(); ++i) {
            const Entry &entry = m_menu.m_entries.at(i);
            const QRect row = entryRect(i);
            if (entry.separator) {
                QColor line = second;
                line.setAlpha(90);
                painter.setPen(QPen(line, 1));
                const qreal y = row.top() + kSeparatorHeight / 2.0 + 0.5;
                painter.drawLine(QPointF(row.left() + 8, y), QPointF(row.right() - 8, y));
                continue;
            }
            if (i == m_hovered || i == open) {
                // A light wash of the accent with a bar at its left edge keeps the
                // entry's text in the first colour and easy to read.
                QColor wash = skin.accent;
                wash.setAlpha(56);
                painter.setPen(Qt::NoPen);
                painter.setBrush(wash);
                painter.drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 4, 4);
                painter.setBrush(skin.accent);
                painter.drawRoundedRect(QRectF(row.left() + 3, row.top() + 6, 3, row.height() - 12), 1.5, 1.5);
            }
            QColor textColour = first;
            QColor keysColour = second;
            if (!entry.enabled) {
                textColour.setAlpha(90);
                keysColour.setAlpha(70);
            }
            if (entry.checked) {
                // A tick in the gutter, in the text's own colour.
                const qreal left = row.left() + kTextLeft - 3;
                const qreal middle = row.top() + row.height() / 2.0;
                painter.setPen(QPen(textColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                const QPointF tick[] = {{left, middle}, {left + 4, middle + 4}, {left + 12, middle - 5}};
                painter.drawPolyline(tick, 3);
            }
            const QRect text = row.adjusted(kTextLeft + gutter, 0, -kTextRight, 0);
            painter.setPen(textColour);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entry.text);
            if (entry.submenu) {
                // A small chevron at the right end points to where the submenu opens.
                const qreal x = row.right() - kTextRight + 4;
                const qreal middle = row.top() + row.height() / 2.0;
                painter.setPen(QPen(keysColour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                const QPointF chevron[] = {{x - 4, middle - 5}, {x + 1, middle}, {x - 4, middle + 5}};
                painter.drawPolyline(chevron, 3);
            } else if (!entry.keys.isEmpty()) {
                painter.setPen(keysColour);
                painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, entry.keys);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(second, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (!rect().contains(event->position().toPoint())) {
            if (parentWindowAt(event->globalPosition().toPoint())) {
                event->accept();  // the release on the parent decides
                return;
            }
            if (m_menu.m_parent) {
                m_menu.root()->close();
                event->accept();
                return;
            }
        }
        QWidget::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        if (!rect().contains(pos)) {
            if (Window *parent = parentWindowAt(event->globalPosition().toPoint())) {
                parent->hoverFromSubmenu(parent->mapFromGlobal(event->globalPosition().toPoint()));
                return;
            }
        }
        const int entry = entryAt(pos);
        const bool canChoose = entry >= 0 && choosable(entry);
        if (canChoose && !m_menu.m_entries.at(entry).submenu)
            closeSubmenus();
        setHovered(canChoose ? entry : -1);
        if (canChoose && m_menu.m_entries.at(entry).submenu)
            openSubmenu(entry, false);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        if (!rect().contains(pos)) {
            if (Window *parent = parentWindowAt(event->globalPosition().toPoint())) {
                parent->releaseFromSubmenu(parent->mapFromGlobal(event->globalPosition().toPoint()));
                return;
            }
            m_menu.root()->close();
            return;
        }
        const int entry = entryAt(pos);
        if (entry < 0 || !m_menu.m_entries.at(entry).enabled)
            return;  // a disabled entry keeps the menu open
        if (m_menu.m_entries.at(entry).submenu) {
            openSubmenu(entry, false);
            return;
        }
        // The separator is an entry too: choosing it closes the menu and reports
        // its number, and the owner's routine gives it no command.
        chooseAndClose(entry);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Down:
            step(1);
            break;
        case Qt::Key_Up:
            step(-1);
            break;
        case Qt::Key_Right:
            if (m_hovered >= 0 && m_menu.m_entries.at(m_hovered).submenu)
                openSubmenu(m_hovered, true);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_hovered >= 0 && m_menu.m_entries.at(m_hovered).submenu)
                openSubmenu(m_hovered, true);
            else if (m_hovered >= 0)
                chooseAndClose(m_hovered);
            break;
        case Qt::Key_Left:
            if (m_menu.m_parent)
                hide();  // back to the parent, which keeps its entry marked
            break;
        case Qt::Key_Escape:
            hide();
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    void hideEvent(QHideEvent *event) override
    {
        closeSubmenus();
        if (m_menu.m_parent && m_menu.m_parent->m_window)
            m_menu.m_parent->m_window->markEntryOf(&m_menu);
        QWidget::hideEvent(event);
    }

    void leaveEvent(QEvent *) override { setHovered(-1); }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const int entry = entryAt(help->pos());
        const QString text = entry < 0 ? QString() : m_menu.m_entries.at(entry).toolTip;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, entryRect(entry));
        return true;
    }

private:
    static constexpr int kMinWidth = 150;
    static constexpr int kSeparatorHeight = 9;
    static constexpr int kTextLeft = 16;
    static constexpr int kTextRight = 16;
    static constexpr int kKeysGap = 28;
    static constexpr int kCheckGutter = 16;
    static constexpr int kArrowWidth = 20;

    bool choosable(int entry) const
    {
        const Entry &e = m_menu.m_entries.at(entry);
        return !e.separator && e.enabled;
    }

    void setHovered(int entry)
    {
        if (entry == m_hovered)
            return;
        m_hovered = entry;
        update();
    }

    void step(int direction)
    {
        const int count = static_cast<int>(m_menu.m_entries.size());
        int entry = m_hovered;
        for (int tries = 0; tries < count; ++tries) {
            entry = entry < 0 ? (direction > 0 ? 0 : count - 1) : (entry + direction + count) % count;
            if (choosable(entry)) {
                setHovered(entry);
                return;
            }
        }
    }

    // The index of the entry whose submenu is shown, or -1.
    int openSubmenu() const
    {
        for (int i = 0; i < m_menu.m_entries.size(); ++i) {
            const PopupMenu *submenu = m_menu.m_entries.at(i).submenu;
            if (submenu && submenu->window())
                return i;
        }
        return -1;
    }

    void openSubmenu(int index, bool highlightFirst)
    {
        const Entry &entry = m_menu.m_entries.at(index);
        if (!entry.submenu || !entry.enabled)
            return;
        if (openSubmenu() != index) {
            closeSubmenus();
            entry.submenu->popupBeside(index + 1, highlightFirst);
        } else if (highlightFirst) {
            entry.submenu->m_window->highlightFirst();
            entry.submenu->m_window->setFocus(Qt::PopupFocusReason);
        }
        update();
    }

    void closeSubmenus()
    {
        for (const Entry &entry : std::as_const(m_menu.m_entries))
            if (entry.submenu)
                entry.submenu->close();
    }

    // The parent menu's window when it is shown and holds the global point.
    Window *parentWindowAt(QPoint global) const
    {
        Window *parent = m_menu.m_parent ? m_menu.m_parent->m_window.get() : nullptr;
        if (!parent || !parent->isVisible() || !parent->geometry().contains(global))
            return nullptr;
        return parent;
    }

    void chooseAndClose(int index)
    {
        PopupMenu &menu = m_menu;
        menu.root()->close();
        menu.choose(index + 1);
    }

    PopupMenu &m_menu;
    int m_hovered = -1;
};

PopupMenu::PopupMenu() = default;
PopupMenu::~PopupMenu() = default;

void PopupMenu::setStyle(const Style &style)
{
    m_style = style;
    if (m_style.entryHeight <= 0)
        m_style.entryHeight = 25;
}

void PopupMenu::addItem(const QString &text, bool separator, const QString &keys)
{
    m_entries.append({text, separator, keys, true, false, false, nullptr, QString()});
}

PopupMenu &PopupMenu::addSubmenu(const QString &text)
{
    auto submenu = std::make_unique<PopupMenu>();
    submenu->m_parent = this;
    Style style = m_style;
    style.onClick = {};
    submenu->setStyle(style);
    PopupMenu &added = *submenu;
    m_submenus.push_back(std::move(submenu));
    m_entries.append({text, false, QString(), true, false, false, &added, QString()});
    return added;
}

PopupMenu *PopupMenu::submenu(int entry) const
{
    return entry >= 1 && entry <= m_entries.size() ? m_entries.at(entry - 1).submenu : nullptr;
}

void PopupMenu::setEntryChecked(int entry, bool checked)
{
    if (entry < 1 || entry > m_entries.size())
        return;
    Entry &changed = m_entries[entry - 1];
    if (changed.checkable && changed.checked == checked)
        return;
    changed.checkable = true;
    changed.checked = checked;
    if (m_window)
        m_window->update();
}

bool PopupMenu::entryChecked(int entry) const
{
    return entry >= 1 && entry <= m_entries.size() && m_entries.at(entry - 1).checked;
}

bool PopupMenu::anyCheckable() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.checkable; });
}

PopupMenu *PopupMenu::root()
{
    PopupMenu *menu = this;
    while (menu->m_parent)
        menu = menu->m_parent;
    return menu;
}

void PopupMenu::close()
{
    if (m_window && m_window->isVisible())
        m_window->hide();
    for (const auto &submenu : m_submenus)
        submenu->close();
}

void PopupMenu::popupBeside(int entry, bool highlightFirst)
{
    Window *parent = m_parent ? m_parent->m_window.get() : nullptr;
    if (!parent || !parent->isVisible())
        return;
    if (!m_window)
        m_window = std::make_unique<Window>(*this);
    m_window->prepare();
    const QRect row = parent->entryRect(entry - 1);
    const QPoint parentLeft = parent->mapToGlobal(QPoint(0, 0));
    QPoint at = parent->mapToGlobal(QPoint(parent->width() - Window::kSubmenuOverlap, row.top() - Window::kPadding));
    if (!WindowPlacement::programPlacesWindows()) {
        // It is placed against the menu's window. Asked to, the compositor keeps it
        // on the screen, but not every compositor does for a menu's submenu (Weston
        // lets it run off the bottom). The menu itself is on the screen, so the
        // submenu stays within the menu's height: beside its entry, or raised until
        // its bottom is level with the menu's.
        const int lowest = parentLeft.y() + parent->height() - m_window->height();
        if (at.y() > lowest)
            at.setY(qMax(parentLeft.y(), lowest));
        m_window->setProperty("_q_waylandPopupConstraintAdjustment", QVariant::fromValue(1u | 2u | 4u | 8u));
        m_window->winId();
        if (m_window->windowHandle() && parent->windowHandle())
            m_window->windowHandle()->setTransientParent(parent->windowHandle());
    } else if (const QScreen *screen = parent->screen()) {
        // Beside the entry, on the side that has room, and whole on the screen.
        const QRect area = screen->availableGeometry();
        if (at.x() + m_window->width() > area.right() + 1)
            at.setX(qMax(area.left(), parentLeft.x() - m_window->width() + Window::kSubmenuOverlap));
        if (at.y() + m_window->height() > area.bottom() + 1)
            at.setY(qMax(area.top(), area.bottom() + 1 - m_window->height()));
    }
    m_window->move(at);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->setFocus(Qt::PopupFocusReason);
    if (highlightFirst)
        m_window->highlightFirst();
}

void PopupMenu::setEntryEnabled(int entry, bool enabled)
{
    if (entry < 1 || entry > m_entries.size() || m_entries[entry - 1].enabled == enabled)
        return;
    m_entries[entry - 1].enabled = enabled;
    if (m_window)
        m_window->update();
}

void PopupMenu::setEntryToolTip(int entry, const QString &text)
{
    if (entry >= 1 && entry <= m_entries.size())
        m_entries[entry - 1].toolTip = text;
}

QFont PopupMenu::font()
{
    return Skin::uiFont(13);
}

bool PopupMenu::entryEnabled(int entry) const
{
    return entry >= 1 && entry <= m_entries.size() && m_entries.at(entry - 1).enabled;
}

void PopupMenu::popup(const QPoint &screenPoint)
{
    if (!m_window)
        m_window = std::make_unique<Window>(*this);
    m_window->prepare();
    QPoint at = screenPoint;
    if (!WindowPlacement::programPlacesWindows()) {
        // The program does not know where its windows are on the screen, so it
        // cannot tell where the menu would leave the screen: the compositor keeps
        // it there, moving it along or turning it to the pointer's other side.
        // (Qt's Wayland plugin reads the adjustments from this property: slide
        // along x and y, flip along x and y.)
        m_window->setProperty("_q_waylandPopupConstraintAdjustment", QVariant::fromValue(1u | 2u | 4u | 8u));
    } else if (const QScreen *screen = QGuiApplication::screenAt(screenPoint)) {
        // Open toward the side that has room, so the whole menu is on screen.
        const QRect area = screen->availableGeometry();
        if (at.x() + m_window->width() > area.right() + 1)
            at.setX(qMax(area.left(), at.x() - m_window->width()));
        if (at.y() + m_window->height() > area.bottom() + 1)
            at.setY(qMax(area.top(), at.y() - m_window->height()));
    }
    m_window->move(at);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->setFocus(Qt::PopupFocusReason);
}

QWidget *PopupMenu::window() const
{
    return m_window && m_window->isVisible() ? m_window.get() : nullptr;
}

QRect PopupMenu::entryRect(int entry) const
{
    return window() ? m_window->entryRect(entry - 1) : QRect();
}

void PopupMenu::choose(int entry)
{
    if (entry >= 1 && entry <= m_entries.size() && !m_entries.at(entry - 1).enabled)
        return;
    if (m_style.onClick)
        m_style.onClick(entry, 0, 0, 0);
}
