#include "export/caption_window.h"
#include "export/color_swatch_button.h"
#include "kit/font_substitutions.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

struct CaptionCall
{
    int objectId;
    QString text;
    QFont font;
    quint32 colorref;
};

}  // namespace

class TestCaptionWindow : public QObject
{
    Q_OBJECT

private:
    QWidget *m_owner = nullptr;
    CaptionWindow *m_window = nullptr;
    QList<CaptionCall> m_calls;

    template<typename T>
    T *control(const QString &name) const
    {
        T *found = m_window->findChild<T *>(name);
        if (found == nullptr)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FontSubstitutions::install();
    }

    void init()
    {
        m_owner = new QWidget;
        m_window = new CaptionWindow(m_owner);
        m_calls.clear();
    }

    void cleanup()
    {
        delete m_owner;  // owns the caption window
        m_owner = nullptr;
        m_window = nullptr;
    }

    void isAnOwnedFramelessToolWindow()
    {
        QCOMPARE(m_window->parentWidget(), m_owner);
        QCOMPARE(m_window->size(), QSize(417, 102));
        QVERIFY(m_window->isWindow());
        QCOMPARE(m_window->windowType(), Qt::Tool);
        QVERIFY(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        QTest::newRow("colour 1") << "颜色选择器1_透明标签1" << QByteArray("ColorSwatchButton") << QRect(8, 7, 55, 24) << "";
        QTest::newRow("caption 1") << "编辑框1_透明标签1" << QByteArray("QLineEdit") << QRect(80, 7, 328, 25) << "输入文字";
        QTest::newRow("colour 2") << "颜色选择器1_透明标签2" << QByteArray("ColorSwatchButton") << QRect(8, 42, 55, 24) << "";
        QTest::newRow("caption 2") << "编辑框1_透明标签2" << QByteArray("QLineEdit") << QRect(80, 38, 328, 25) << "输入文字";
        QTest::newRow("width label") << "标签2" << QByteArray("QLabel") << QRect(10, 71, 104, 24) << "输出像素大小  宽：";
        QTest::newRow("width") << "编辑框1" << QByteArray("QLineEdit") << QRect(121, 71, 46, 24) << "";
        QTest::newRow("height label") << "标签1" << QByteArray("QLabel") << QRect(176, 70, 24, 24) << "高：";
        QTest::newRow("height") << "编辑框2" << QByteArray("QLineEdit") << QRect(197, 70, 46, 24) << "";
        QTest::newRow("save") << "按钮2" << QByteArray("QPushButton") << QRect(247, 70, 80, 24) << "保存并复制";
        QTest::newRow("open folder") << "按钮1" << QByteArray("QPushButton") << QRect(331, 70, 80, 24) << "打开文件夹";
    }

    void controlsAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QWidget *widget = control<QWidget>(name);
        QCOMPARE(QByteArray(widget->metaObject()->className()), kind);
        QCOMPARE(widget->geometry(), geometry);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(edit->text(), text);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), text);
    }

    void captionBoxesUseBoldHeiti_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("caption 1") << "编辑框1_透明标签1";
        QTest::newRow("caption 2") << "编辑框1_透明标签2";
    }

    void captionBoxesUseBoldHeiti()
    {
        QFETCH(QString, name);
        const QFont font = control<QLineEdit>(name)->font();
        QCOMPARE(font.family(), QStringLiteral("黑体"));
        QCOMPARE(font.pixelSize(), 21);
        QCOMPARE(font.weight(), QFont::Bold);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        // 黑体 is not installed here: the substitution must land on a face with the glyphs.
        const QFontMetrics metrics(font);
        QVERIFY2(metrics.inFont(QChar(0x8F93)) && metrics.inFont(QChar(0x5B57)), qPrintable(QFontInfo(font).family()));
    }

    void sinkGetsBothCaptionsWhenWired()
    {
        m_window->setCaptionSink([this](int id, const QString &text, const QFont &font, quint32 colour) {
            m_calls.append({id, text, font, colour});
        });
        QCOMPARE(m_calls.size(), 2);
        QCOMPARE(m_calls.at(0).objectId, 9);
        QCOMPARE(m_calls.at(1).objectId, 10);
        for (const CaptionCall &call : std::as_const(m_calls)) {
            QCOMPARE(call.text, QStringLiteral("输入文字"));
            QCOMPARE(call.colorref, 0u);
            QCOMPARE(call.font, CaptionWindow::captionFont());
        }
    }

    void typingResendsOnlyItsCaption()
    {
        m_window->setCaptionSink([this](int id, const QString &text, const QFont &font, quint32 colour) {
            m_calls.append({id, text, font, colour});
        });
        control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"))->pickColor(QColor(0x12, 0x34, 0x56));
        m_calls.clear();

        auto *edit = control<QLineEdit>(QStringLiteral("编辑框1_透明标签1"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        // Replacing the selection, then one call per keystroke, each a whole caption.
        QCOMPARE(m_calls.size(), 2);
        QCOMPARE(m_calls.at(0).text, QStringLiteral("a"));
        QCOMPARE(m_calls.at(1).text, QStringLiteral("ab"));
        for (const CaptionCall &call : std::as_const(m_calls)) {
            QCOMPARE(call.objectId, 9);
            QCOMPARE(call.colorref, 0x00563412u);
            QCOMPARE(call.font, edit->font());
        }
        QCOMPARE(m_window->captionText(2), QStringLiteral("输入文字"));

        // Emptying the box empties the caption.
        m_calls.clear();
        edit->clear();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 9);
        QVERIFY(m_calls.at(0).text.isEmpty());
    }

    void pickingAColourResendsTheWords()
    {
        m_window->setCaptionSink([this](int id, const QString &text, const QFont &font, quint32 colour) {
            m_calls.append({id, text, font, colour});
        });
        control<QLineEdit>(QStringLiteral("编辑框1_透明标签2"))->setText(QStringLiteral("第二行"));
        m_calls.clear();

        control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签2"))->pickColor(Qt::red);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 10);
        QCOMPARE(m_calls.at(0).text, QStringLiteral("第二行"));
        QCOMPARE(m_calls.at(0).colorref, 0x000000FFu);
        QCOMPARE(m_window->captionColorref(1), 0u);
        QCOMPARE(m_window->captionColorref(2), 0x000000FFu);
    }

    void colourDialogPickReachesTheCanvas()
    {
        m_window->setCaptionSink([this](int id, const QString &text, const QFont &font, quint32 colour) {
            m_calls.append({id, text, font, colour});
        });
        m_calls.clear();
        m_owner->show();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));

        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"));
        QTest::mouseClick(picker, Qt::LeftButton);
        QColorDialog *dialog = picker->openDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->currentColor(), QColor(Qt::black));

        dialog->setCurrentColor(QColor(0, 128, 255));
        dialog->accept();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 9);
        QCOMPARE(m_calls.at(0).colorref, 0x00FF8000u);
        QCOMPARE(picker->color(), QColor(0, 128, 255));

        // A cancelled dialog changes nothing.
        QTest::mouseClick(picker, Qt::LeftButton);
        QTRY_VERIFY(picker->openDialog() != nullptr);
        picker->openDialog()->setCurrentColor(Qt::yellow);
        picker->openDialog()->reject();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(picker->color(), QColor(0, 128, 255));
    }

    void sizeBoxesAndButtons()
    {
        QSignalSpy save(m_window, &CaptionWindow::saveRequested);
        QSignalSpy open(m_window, &CaptionWindow::openFolderRequested);
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("编辑框1")), QStringLiteral("200px"));
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("编辑框2")), QStringLiteral("-50"));
        QCOMPARE(m_window->widthText(), QStringLiteral("200px"));
        QCOMPARE(m_window->heightText(), QStringLiteral("-50"));

        QTest::mouseClick(control<QPushButton>(QStringLiteral("按钮2")), Qt::LeftButton);
        QCOMPARE(save.size(), 1);
        QCOMPARE(open.size(), 0);
        QTest::mouseClick(control<QPushButton>(QStringLiteral("按钮1")), Qt::LeftButton);
        QCOMPARE(save.size(), 1);
        QCOMPARE(open.size(), 1);
    }
};

QTEST_MAIN(TestCaptionWindow)
#include "test_caption_window.moc"
