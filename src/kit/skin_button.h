// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QAbstractButton>

// A skinned push button: a caption, or one of the kit's glyphs, on a face that
// shows hover and pressed states. Raises clicked(), also for Space, Enter or
// Return while it has the focus, which it takes only when its window gives it a
// focus policy, and then shows with the skin's focus mark. The caption's size
// follows the button's height unless a font is set on the button; a caption too
// wide for its face is set smaller.
class SkinButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Glyph { None, Settings, Minimise, Exit, Close, Project };

    explicit SkinButton(QWidget *parent = nullptr);

    // A glyph button on a window's header band (minimise, close ...), named and placed.
    static SkinButton *headerButton(QWidget *parent, const QString &objectName, const QRect &place, Glyph glyph,
                                    const QString &toolTip,
                                    const Skin &skin = Skin::named(QStringLiteral("EX_UI默认皮肤_按钮")));

    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }
    void setSkin(const Skin &skin);
    Skin skin() const { return m_skin; }
    // Header buttons sit on the coloured band: a light glyph and a translucent face.
    void setOnHeader(bool onHeader);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintGlyph(QPainter &painter, const QRectF &area, const QColor &colour) const;

    Glyph m_glyph = Glyph::None;
    Skin m_skin;
    bool m_onHeader = false;
    bool m_hovered = false;
};
