// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/color_swatch_button.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Draws a clickable colour well and turns input into signals or a dialog. A click runs showDialog,
// whose accepted colour goes through pickColor into setColor and is then announced. setColor on
// its own stays silent, so an owner can load a stored colour without hearing it back. The right
// button and the menu keys bypass the click path and only raise outlineMenuRequested; the menu is
// the receiver's job. Setters and hover changes store state and call update(), and paintEvent
// derives the whole picture from that state.
ColorSwatchButton::ColorSwatchButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &ColorSwatchButton::showDialog);
}

// Red goes in the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives 0x000080FF.
// Alpha is dropped.
quint32 ColorSwatchButton::toColorref(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<quint32>(rgb.red()) | (static_cast<quint32>(rgb.green()) << 8)
        | (static_cast<quint32>(rgb.blue()) << 16);
}

void ColorSwatchButton::setColor(const QColor &colour)
{
    // An invalid colour keeps the previous one, so m_color is always valid and opaque for
    // painting.
    if (!colour.isValid())
        return;
    m_color = colour.toRgb();
    m_color.setAlpha(255);
    setToolTip(m_color.name(QColor::HexRgb).toUpper());
    update();
}

void ColorSwatchButton::setOutlineColor(const std::optional<QColor> &colour)
{
    if (colour && colour->isValid()) {
        QColor ring = colour->toRgb();
        ring.setAlpha(255);
        m_outline = ring;
    } else {
        m_outline.reset();
    }
    update();
}

void ColorSwatchButton::setSkin(const Skin &skin)
{
    m_skin = skin;
    update();
}

void ColorSwatchButton::pickColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    setColor(colour);
    // Sends the stored colour, already converted to opaque RGB, so listeners get exactly what the
    // swatch shows.
    Q_EMIT colorPicked(m_color);
}

void ColorSwatchButton::showDialog()
{
    // A dialog already on screen is brought forward instead of opening a second. The visibility
    // test matters because a closed dialog can live on, hidden, until its deferred deletion; the
    // QPointer turns null after that.
    if (m_dialog != nullptr && m_dialog->isVisible()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto *dialog = new QColorDialog(m_color, this);
    dialog->setObjectName(QStringLiteral("颜色对话框"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    if (!m_dialogTitle.isEmpty())
        dialog->setWindowTitle(m_dialogTitle);
    // colorSelected comes only when the dialog is accepted, so cancelling changes nothing.
    connect(dialog, &QColorDialog::colorSelected, this, &ColorSwatchButton::pickColor);
    m_dialog = dialog;
    // open() returns at once; the pick arrives later through the connection above.
    dialog->open();
}

void ColorSwatchButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ColorSwatchButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ColorSwatchButton::mousePressEvent(QMouseEvent *event)
{
    // The right button is kept from the base class, and the press is remembered so that the
    // release can be matched to it.
    if (event->button() == Qt::RightButton) {
        m_rightPressed = true;
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ColorSwatchButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // On the release, like the canvas's layer menu: a menu opened on the
        // press would take this release as a choice of its first entry.
        const bool pressedHere = m_rightPressed;
        m_rightPressed = false;
        event->accept();
        // Dragging off the button before letting go cancels the request.
        if (pressedHere && rect().contains(event->position().toPoint()))
            Q_EMIT outlineMenuRequested(event->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void ColorSwatchButton::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        event->accept();
        // Under the button, where a menu opened from it belongs.
        Q_EMIT outlineMenuRequested(mapToGlobal(rect().bottomLeft()));
        return;
    }
    // The base class clicks on Space by itself; Return and Enter are added here. Auto-repeats are
    // swallowed, so a held key clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ColorSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool active = m_hovered || isDown() || hasFocus();
    painter.setPen(QPen(active ? m_skin.accent : m_skin.panelBorder, 1));
    painter.setBrush(isDown() ? m_skin.backgroundShade : m_skin.panel);
    painter.drawRoundedRect(area, 4, 4);

    // Swatch on the left, a small drop-down chevron on the right.
    const qreal chevronWidth = 14;
    QRectF swatch = area.adjusted(4, 4, -(chevronWidth + 2), -4);
    if (m_outline) {
        // The outline colour as a ring around the fill colour, as an outlined
        // letter looks; a hairline keeps a light ring visible on the light panel.
        const QRectF ring = area.adjusted(2, 2, -chevronWidth, -2);
        painter.setPen(QPen(m_outline->lightness() > 220 ? m_skin.border : m_outline->darker(130), 1));
        painter.setBrush(*m_outline);
        painter.drawRoundedRect(ring, 3.5, 3.5);
        // Three pixels inside the ring on every side: at 55 by 24 the ring spans x 2.5 to 40.5 and
        // the fill 5.5 to 37.5.
        swatch = area.adjusted(5, 5, -(chevronWidth + 3), -5);
    }
    painter.setPen(QPen(m_color.lightness() > 220 ? m_skin.border : m_color.darker(130), 1));
    painter.setBrush(m_color);
    painter.drawRoundedRect(swatch, 2.5, 2.5);

    const QPointF c(area.right() - chevronWidth / 2 - 1, area.center().y() + 1);
    QPainterPath chevron;
    chevron.moveTo(c.x() - 3.5, c.y() - 2);
    chevron.lineTo(c.x(), c.y() + 1.8);
    chevron.lineTo(c.x() + 3.5, c.y() - 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(active ? m_skin.accent : m_skin.mutedText, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    if (hasFocus())
        m_skin.paintFocusMark(painter, QRectF(rect()), 4);
}
