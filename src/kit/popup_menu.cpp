#include "kit/popup_menu.h"

#include "kit/skin.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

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
        setFont(Skin::uiFont(13));
    }

    void prepare()
    {
        m_hovered = -1;
        int height = 2 * kPadding;
        for (const Entry &entry : m_menu.m_entries)
            height += entry.separator ? kSeparatorHeight : m_menu.m_style.entryHeight;
        resize(kWidth, height);
    }

    int entryAt(QPoint pos) const
    {
        int y = kPadding;
        for (int i = 0; i < m_menu.m_entries.size(); ++i) {
            const int h = m_menu.m_entries.at(i).separator ? kSeparatorHeight : m_menu.m_style.entryHeight;
            if (pos.y() >= y && pos.y() < y + h && pos.x() >= 0 && pos.x() < width())
                return i;
            y += h;
        }
        return -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor first = QColor::fromRgba(m_menu.m_style.firstColour);
        const QColor second = QColor::fromRgba(m_menu.m_style.secondColour);
        const Skin skin;
        painter.fillRect(rect(), skin.panel);
        painter.setPen(QPen(second, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        int y = kPadding;
        for (int i = 0; i < m_menu.m_entries.size(); ++i) {
            const Entry &entry = m_menu.m_entries.at(i);
            if (entry.separator) {
                painter.setPen(QPen(skin.panelBorder, 1));
                painter.drawLine(QPointF(10, y + kSeparatorHeight / 2.0),
                                 QPointF(width() - 10, y + kSeparatorHeight / 2.0));
                y += kSeparatorHeight;
                continue;
            }
            const QRect row(kPadding, y, width() - 2 * kPadding, m_menu.m_style.entryHeight);
            if (i == m_hovered) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(skin.accent);
                painter.drawRoundedRect(QRectF(row), 4, 4);
                painter.setPen(skin.accentText);
            } else {
                painter.setPen(first);
            }
            painter.drawText(row.adjusted(14, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
            y += m_menu.m_style.entryHeight;
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int entry = entryAt(event->position().toPoint());
        const int hovered = (entry >= 0 && !m_menu.m_entries.at(entry).separator) ? entry : -1;
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        if (!rect().contains(pos)) {
            hide();
            return;
        }
        const int entry = entryAt(pos);
        if (entry < 0)
            return;
        hide();
        m_menu.choose(entry + 1);
    }

    void leaveEvent(QEvent *) override
    {
        m_hovered = -1;
        update();
    }

private:
    static constexpr int kWidth = 150;
    static constexpr int kPadding = 4;
    static constexpr int kSeparatorHeight = 9;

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

void PopupMenu::addItem(const QString &text, bool separator)
{
    m_entries.append({text, separator});
}

void PopupMenu::popup(const QPoint &screenPoint)
{
    if (!m_window)
        m_window = std::make_unique<Window>(*this);
    m_window->prepare();
    QPoint at = screenPoint;
    if (const QScreen *screen = QGuiApplication::screenAt(screenPoint)) {
        const QRect area = screen->availableGeometry();
        if (at.x() + m_window->width() > area.right())
            at.setX(at.x() - m_window->width());
        if (at.y() + m_window->height() > area.bottom())
            at.setY(at.y() - m_window->height());
    }
    m_window->move(at);
    m_window->show();
}

QWidget *PopupMenu::window() const
{
    return m_window && m_window->isVisible() ? m_window.get() : nullptr;
}

void PopupMenu::choose(int entry)
{
    if (m_style.onClick)
        m_style.onClick(entry, 0, 0, 0);
}
