// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "kit/skin.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ColorSwatchButton;
class PopupMenu;
class QColorDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// The caption and output bar docked under the canvas: two caption edit boxes
// with their colour pickers, the two output-size boxes and the two buttons of
// save-and-copy. The boxes show the composition's two captions and its output
// size: every change the user makes is passed on at once through the sinks,
// and showComposition puts a changed composition (an undo, a file opened)
// back into the boxes. A right click on a colour picker offers the caption's
// outline.
class CaptionWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 417;
    static constexpr int kHeight = 102;
    static constexpr int kCaption1ObjectId = 9;
    static constexpr int kCaption2ObjectId = 10;

    // How far an outline reaches past the letters at the 21-pixel caption font.
    static constexpr qreal kOutlineWidth = 3.0;

    // The entries of a colour picker's right-click menu, numbered from 1.
    enum OutlineEntry {
        NoOutline = 1,
        WhiteOutline = 2,
        BlackOutline = 3,
        OutlineColour = 4,
    };

    struct Caption
    {
        QString text;
        QFont font;
        QColor colour;
        std::optional<QColor> outline;  // none: plain letters
    };

    // Receives a whole caption (canvas object id and caption) on every change of
    // its words, its colour or its outline.
    using CaptionSink = std::function<void(int objectId, const Caption &caption)>;

    // A frameless tool window owned by parent (the main window keeps it docked).
    explicit CaptionWindow(QWidget *parent = nullptr);
    ~CaptionWindow() override;

    // Wires the captions to the canvas and sends both captions once at once, so
    // that the canvas shows what the boxes hold from the start.
    void setCaptionSink(CaptionSink sink);

    // Receives the output size on every change of the size boxes.
    using OutputSizeSink = std::function<void(const Composition::OutputSize &size)>;
    // Wires the size boxes to the composition and sends their size once at once.
    void setOutputSizeSink(OutputSizeSink sink);
    // The size the boxes ask for: an empty box is no size, any other text its
    // leading whole number as SaveAndCopy::leadingInteger reads it.
    Composition::OutputSize outputSize() const;
    static Composition::OutputSize outputSizeFromTexts(const QString &width, const QString &height);

    // Shows the composition's captions (ids 9 and 10: words, colour, outline)
    // and output size in the boxes, without sending them back. A box already
    // showing what the composition holds is left alone, so the cursor and
    // what the user typed ("200px") stay.
    void showComposition(const Composition &composition);
    // The words the caption boxes start with.
    static QString initialCaption();

    // Re-sends caption 1 or 2 (text, font, colour and outline together); other numbers do nothing.
    void updateCaption(int caption);

    // Sets caption 1 or 2's outline (none takes it away), shows it on the
    // picker's ring and re-sends the caption.
    void setCaptionOutline(int caption, const std::optional<QColor> &outline);
    std::optional<QColor> captionOutline(int caption) const;
    // Opens the outline menu of caption 1 or 2 at a screen point; a choice acts
    // on that caption.
    void showOutlineMenu(int caption, const QPoint &screenPoint);
    // Runs an outline menu entry for caption 1 or 2, as choosing it does.
    void chooseOutline(int caption, int entry);
    // The outline menu (for tests and tools) and the outline colour dialog while it is open.
    PopupMenu &outlineMenu() const { return *m_outlineMenu; }
    QColorDialog *outlineDialog() const;

    QString widthText() const;
    QString heightText() const;
    QString captionText(int caption) const;
    QColor captionColour(int caption) const;
    // The font of the caption edit boxes: 黑体, bold, 21-pixel character height.
    static QFont captionFont();

Q_SIGNALS:
    void saveRequested();        // 按钮2 "保存并复制"
    void openFolderRequested();  // 按钮1 "打开文件夹"

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *captionEdit(int caption) const;
    ColorSwatchButton *captionPicker(int caption) const;
    void applyStyle();
    void openOutlineDialog(int caption);

    Skin m_skin;
    CaptionSink m_sink;
    OutputSizeSink m_outputSizeSink;
    bool m_showing = false;
    ColorSwatchButton *m_picker1 = nullptr;
    QLineEdit *m_caption1 = nullptr;
    ColorSwatchButton *m_picker2 = nullptr;
    QLineEdit *m_caption2 = nullptr;
    QLabel *m_widthLabel = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QLabel *m_heightLabel = nullptr;
    QLineEdit *m_heightEdit = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_openButton = nullptr;
    std::unique_ptr<PopupMenu> m_outlineMenu;
    int m_outlineMenuCaption = 0;
    QPointer<QColorDialog> m_outlineDialog;
};
