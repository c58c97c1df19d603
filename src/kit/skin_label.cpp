// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_label.h"

#include "kit/skin_label_accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// Paints a caption over an optional highlight and turns pointer and key events into signals. The
// setters store a value and ask for a repaint; paintEvent() then draws highlight, caption and
// focus mark in that order, each over the one before. A left press raises leftPressed() and a key
// raises activated(), so an owner that wants both ways to work must connect to both.
SkinLabel::SkinLabel(QWidget *parent)
    : QWidget(parent)
    , m_textColour(Skin().text)
{
    SkinLabelAccessible::installFactory();
    setFont(Skin::uiFont(13));
}

// The parent owns the label returned; with a null parent the caller does.
SkinLabel *SkinLabel::create(QWidget *parent, const QString &objectName, const QRect &place, const QString &caption,
                             const QFont &font, const QColor &textColour)
{
    auto *label = new SkinLabel(parent);
    label->setObjectName(objectName);
    label->setGeometry(place);
    label->setFont(font);
    label->setTextColour(textColour);
    label->setCaption(caption);
    return label;
}

void SkinLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void SkinLabel::setHighlightColour(std::optional<QColor> colour)
{
    m_highlight = colour;
    update();
}

void SkinLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void SkinLabel::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    update();
}

void SkinLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_highlight) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = *m_highlight;
        // The fill gets an alpha of at most 90 out of 255, so an opaque colour only tints the box
        // under its full-strength border; an alpha of 40 stays 40.
        fill.setAlpha(qMin(fill.alpha(), 90));
        painter.setPen(QPen(*m_highlight, 1.5));
        painter.setBrush(fill);
        // Half the 1.5 pen width is taken off each side, so that the outline falls inside the
        // widget and is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
    if (!m_caption.isEmpty()) {
        painter.setPen(m_textColour);
        painter.setFont(font());
        painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextWordWrap, m_caption);
    }
    if (hasFocus())
        Skin().paintFocusMark(painter, QRectF(rect()), 5);
}

void SkinLabel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT pointerEntered();
}

void SkinLabel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT pointerLeft();
}

void SkinLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Kept from the base class, which would let the press go on to the parent; a SkinWindow
        // there would start a drag.
        event->accept();
        Q_EMIT leftPressed();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SkinLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // A held key repeats; the repeats are accepted but raise nothing, so one press activates
        // once.
        if (!event->isAutoRepeat())
            Q_EMIT activated();
        return;
    }
    QWidget::keyPressEvent(event);
}
