// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QColorDialog>

#include <optional>

// A colour picker: a button that shows its colour as a swatch and, when
// clicked, offers a colour dialog. A colour taken from the dialog (or given to
// pickColor) is a pick and raises colorPicked, even when it equals the old one.
// A second, optional colour (a caption's outline) shows as a ring around the
// swatch; a right click asks for it through outlineMenuRequested, and so do the
// Menu key and Shift+F10 while the button has the focus (which it takes by Tab);
// Space, Enter and Return open the dialog as a click does.
class ColorSwatchButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ColorSwatchButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // The colour as a Windows COLORREF, 0x00BBGGRR, for the stores that keep one.
    static quint32 toColorref(const QColor &colour);

    std::optional<QColor> outlineColor() const { return m_outline; }
    // Shows the ring (opaque) or, with none or an invalid colour, takes it away.
    void setOutlineColor(const std::optional<QColor> &colour);

    // Sets the shown colour without raising colorPicked.
    void setColor(const QColor &colour);
    void setSkin(const Skin &skin);
    void setDialogTitle(const QString &title) { m_dialogTitle = title; }

    // The dialog of the last click, while it is open (for tests and tools).
    QColorDialog *openDialog() const { return m_dialog; }

    QSize sizeHint() const override { return {55, 24}; }

public Q_SLOTS:
    // What picking in the dialog does: the colour is shown and colorPicked raised.
    void pickColor(const QColor &colour);

Q_SIGNALS:
    void colorPicked(const QColor &colour);
    // A right click on the button, at a screen point.
    void outlineMenuRequested(const QPoint &screenPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showDialog();

    QColor m_color = Qt::black;
    std::optional<QColor> m_outline;
    bool m_rightPressed = false;
    Skin m_skin;
    QString m_dialogTitle;
    QPointer<QColorDialog> m_dialog;
    bool m_hovered = false;
};
