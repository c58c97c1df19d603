// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QColor>
#include <QWidget>

#include <optional>

// A skinned label: a caption, an optional highlight colour and the pointer
// events enters, leaves and left button pressed. A label given a focus policy
// that takes Tab works as a link: it shows the focus mark, raises activated() on
// Enter or Space, and reads as a link to a screen reader (otherwise as text).
class SkinLabel : public QWidget
{
    Q_OBJECT
public:
    explicit SkinLabel(QWidget *parent = nullptr);

    // A label of a form: named, placed, with its font, text colour and caption.
    static SkinLabel *create(QWidget *parent, const QString &objectName, const QRect &place, const QString &caption,
                             const QFont &font, const QColor &textColour);

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    // No colour: no highlight.
    void setHighlightColour(std::optional<QColor> colour);
    std::optional<QColor> highlightColour() const { return m_highlight; }
    void setAlignment(Qt::Alignment alignment);
    void setTextColour(const QColor &colour);

Q_SIGNALS:
    void pointerEntered();
    void pointerLeft();
    void leftPressed();
    // Enter or Space while the label has the focus, or a screen reader's press.
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_caption;
    std::optional<QColor> m_highlight;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor m_textColour;
};
