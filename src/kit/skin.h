// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRect;
class QRectF;

// A skin is a named look: a small palette that the kit's controls paint with.
// It is a plain value, so copying one control's skin into another gives the
// second the first's look.
class Skin
{
public:
    Skin();
    // The skins the program's windows name; an unknown name gives the default skin.
    static Skin named(const QString &name);

    QString name() const { return m_name; }

    QColor background;       // window body
    QColor backgroundShade;  // lower end of the body gradient
    QColor header;           // header band
    QColor headerShade;
    QColor border;
    QColor panel;  // list and box faces
    QColor panelBorder;
    QColor text;
    QColor mutedText;
    QColor accent;  // hover and selection
    QColor accentText;
    QColor pressed;
    int headerHeight = 0;  // 0: no header band
    int radius = 6;

    bool operator==(const Skin &other) const { return m_name == other.m_name; }

    // Painting shared by the controls.
    void paintWindow(QPainter &painter, const QRect &rect, const QString &title) const;
    void paintPanel(QPainter &painter, const QRectF &rect) const;
    void paintButtonFace(QPainter &painter, const QRectF &rect, bool hovered, bool pressed, bool onHeader) const;
    // The mark of the control that has the keyboard focus: a firm accent line just
    // inside `rect` with a soft glow inside it. `onAccent` is for controls on an
    // accent face (the header band, a chosen row), where the mark is drawn light.
    void paintFocusMark(QPainter &painter, const QRectF &rect, qreal cornerRadius, bool onAccent = false) const;

    // The program's UI font with a CJK face for the given family name (黑体, 宋体, ...).
    static QFont uiFont(int pixelSize, const QString &family = QString(), bool bold = false);
    // Tool tips (a button's, a long menu entry's whole path) in the default
    // skin's panel and text colours and the UI font, not the platform's yellow.
    static void applyToToolTips();

private:
    QString m_name;
};
