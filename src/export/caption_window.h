#pragma once

#include "kit/skin.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class ColorSwatchButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The caption and output bar docked under the canvas: two caption edit boxes
// with their colour pickers, the two output-size boxes and the two buttons of
// save-and-copy. The controls are the only store of the caption texts and
// colours; every change is passed on at once through the caption sink.
class CaptionWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 417;
    static constexpr int kHeight = 102;
    static constexpr int kCaption1ObjectId = 9;
    static constexpr int kCaption2ObjectId = 10;

    // Receives a whole caption (canvas object id, text, font, colour as COLORREF
    // 0x00BBGGRR) on every change of its words or pick of its colour.
    using CaptionSink =
        std::function<void(int objectId, const QString &text, const QFont &font, quint32 colorref)>;

    // A frameless tool window owned by parent (the main window keeps it docked).
    explicit CaptionWindow(QWidget *parent = nullptr);
    ~CaptionWindow() override;

    // Wires the captions to the canvas and sends both captions once at once, so
    // that the canvas shows what the boxes hold from the start.
    void setCaptionSink(CaptionSink sink);

    // Re-sends caption 1 or 2 (text, font and colour together); other numbers do nothing.
    void updateCaption(int caption);

    QString widthText() const;
    QString heightText() const;
    QString captionText(int caption) const;
    quint32 captionColorref(int caption) const;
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

    Skin m_skin;
    CaptionSink m_sink;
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
};
