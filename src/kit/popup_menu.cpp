// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/popup_menu.h"

#include "kit/skin.h"
#include "kit/window_placement.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVariant>
#include <QWidget>

// The menu's window: a white sheet framed in the second style colour, entries
// written in the first, the entry under the pointer (or chosen with the arrow
// keys) marked with the skin's accent.
class PopupMenu::Window : public QWidget
{
public:
    explicit Window(PopupMenu &menu)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_menu(menu)
    {
        setObjectName(QStringLiteral("LayerMenu"));
        setMouseTracking(true);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFocusPolicy(Qt::StrongFocus);
        setFont(Skin::uiFont(13));
    }

    void prepare()
    {
        m_hovered = -1;
        int height = 2 * kPadding;
        int width = kMinWidth;
        const QFontMetrics metrics(font());
        for (const Entry &entry : m_menu.m_entries) {
            height += entry.separator ? kSeparatorHeight : m_menu.m_style.entryHeight;
            if (!entry.separator) {
                const int keys = entry.keys.isEmpty() ? 0 : kKeysGap + metrics.horizontalAdvance(entry.keys);
                width =
                    qMax(width, metrics.horizontalAdvance(entry.text) + keys + kTextLeft + kTextRight + 2 * kPadding);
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

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor first = m_menu.m_style.firstColour;
        const QColor second = m_menu.m_style.secondColour;
        const Skin skin;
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
            if (i == m_hovered) {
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
            const QRect text = row.adjusted(kTextLeft, 0, -kTextRight, 0);
            painter.setPen(textColour);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entry.text);
            if (!entry.keys.isEmpty()) {
                painter.setPen(keysColour);
                painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, entry.keys);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(second, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int entry = entryAt(event->position().toPoint());
        setHovered(entry >= 0 && choosable(entry) ? entry : -1);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        if (!rect().contains(pos)) {
            hide();
            return;
        }
        const int entry = entryAt(pos);
        if (entry < 0 || !m_menu.m_entries.at(entry).enabled)
            return;  // a disabled entry keeps the menu open
        // The separator is an entry too: choosing it closes the menu and reports
        // its number, and the owner's routine gives it no command.
        hide();
        m_menu.choose(entry + 1);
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
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_hovered >= 0) {
                const int entry = m_hovered;
                hide();
                m_menu.choose(entry + 1);
            }
            break;
        case Qt::Key_Escape:
            hide();
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    void leaveEvent(QEvent *) override { setHovered(-1); }

private:
    static constexpr int kMinWidth = 150;
    static constexpr int kPadding = 4;
    static constexpr int kSeparatorHeight = 9;
    static constexpr int kTextLeft = 16;
    static constexpr int kTextRight = 16;
    static constexpr int kKeysGap = 28;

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
    m_entries.append({text, separator, keys, true});
}

void PopupMenu::setEntryEnabled(int entry, bool enabled)
{
    if (entry < 1 || entry > m_entries.size() || m_entries[entry - 1].enabled == enabled)
        return;
    m_entries[entry - 1].enabled = enabled;
    if (m_window)
        m_window->update();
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
