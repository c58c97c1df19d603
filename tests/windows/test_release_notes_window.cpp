// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_button.h"
#include "kit/skin_edit_box.h"
#include "kit/skin_label.h"
#include "windows/release_notes_window.h"

#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

// This release's notes, line by line.
const char *const kLines[] = {
    "======2016.8.3---QuilboV1.0=======",
    "1:Quilbo正式发布。",
    "",
    "2：所有素材放入cache文件夹中，打开软件会自动读取。",
    "",
    "3：body文件夹放置的是身体框架的素材，可自由命名分类。每个小文件夹里面单独分类，必须分为have face 和 no face。",
    "",
    "4：face文件夹放置的是脸部表情和其它物品的素材，可自由命名分类。",
    "",
    "5：单击图片中间画板会出现相应的图片，单击画板中的图片，即可拖动，旋转操作，点击右键可设置图层操作，和删除操作。",
    "",
    "6：文字框输入即可。有调色板，用你所喜欢的颜色。文字暂时不支持旋转，希望下个版本加入（因为目前没有找到解决方案）",
    "",
    "7：单击保存并复制，会将画板的所有内容保存为JPG到cache/My picture，并复制到剪切板，在QQ聊天窗口可直接粘帖发送。",
    "",
    "8：输出像素大小，可自定义，不填就默认为400*4000",
    "",
    "9：鼠标滚轴操作图片缩放和放大",
    "",
    "10：本次共发布240张素材，还有1500多张图片素材要处理......（心好累~~）会不间断更新素材库，希望大家喜欢~",
    "",
    "预计功能：",
    "",
    "1：文字可旋转。",
    "",
    "2：可更改字体。（目前1.0默认为黑体）",
    "",
    "3：加入个人本地图库，支持快速选择分类文件夹，快速保存指定分类文件夹，急速预览，点击即复制到剪切板",
    "",
    "4：加入网络图库。",
    "",
    "5：加入本地预置文字语录，收集网络语句，供快速选择置入文字。",
    "",
    "6：加入网络预置文字语录。",
    "",
    "7：目前旋转图片的算法有点问题，希望下个版本能够解决~",
    "",
    "8：加入镜像功能，让图片能翻转对称",
    "",
    "9：欢迎大家提出建设性意见~（还有我不想听到的bug....）",
};

// Decodes the table above as UTF-8 and leaves the joining to the caller, because the stored file
// is compared with CR LF between lines and the log box with a bare LF.
QStringList expectedLines()
{
    QStringList lines;
    for (const char *line : kLines)
        lines << QString::fromUtf8(line);
    return lines;
}

}  // namespace

// Follows the notes from the stored resource to the log box, then checks the window's layout and
// its lifetime. Layout tests build their own window on the stack; the lifetime test goes through
// load() and current(), which hand out one shared window.
class TestReleaseNotesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // A window made by load() outlives its test function, even one ended early by a failed
        // check, so it is removed here. Deleting null does nothing.
        delete ReleaseNotesWindow::current();
    }

    void storedNotesAreKeptByteForByte()
    {
        const QStringList lines = expectedLines();
        // Guards the table itself: 40 entries, empty ones counted, give 39 line breaks in the
        // joined text and none after the last line.
        QCOMPARE(lines.size(), 40);
        const QByteArray expected = lines.join(QStringLiteral("\r\n")).toUtf8();
        QFile stored(QStringLiteral(":/text/release_notes.txt"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), expected);
        // storedNotes() must hand the text on with its CR LF pairs intact; only the log box turns
        // them into single breaks.
        QCOMPARE(ReleaseNotesWindow::storedNotes().toUtf8(), expected);
    }

    void logBoxShowsTheNotesFromTheStart()
    {
        ReleaseNotesWindow window;
        // Every line break kept, nothing added after the last line.
        QCOMPARE(window.logBox()->toPlainText(), expectedLines().join(QLatin1Char('\n')));
        QVERIFY(window.logBox()->isReadOnly());
        window.show();
        // The scroll bar's range comes from the laid-out size, so the window is shown before the
        // range is read.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Longer than the box: it scrolls.
        QVERIFY(window.logBox()->verticalScrollBar()->maximum() > 0);
    }

    void controlsSitAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        // Positions are relative to the control's parent. Each row below gives its values in the
        // order of these columns.
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("title") << "标签EX2" << QRect(50, 25, 80, 32);
        QTest::newRow("minimise") << "按钮EX3" << QRect(760, 27, 23, 23);
        QTest::newRow("close") << "按钮EX2" << QRect(808, 27, 23, 23);
        QTest::newRow("log box") << "编辑框EX1日志" << QRect(24, 72, 816, 464);
        QTest::newRow("window skin") << "窗口EX1" << QRect(0, 0, 48, 48);
    }
    void controlsSitAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        ReleaseNotesWindow window;
        QCOMPARE(window.size(), QSize(860, 553));
        // Looked up as a plain QWidget by object name, so one test body serves labels, buttons,
        // the edit box and the skin alike.
        auto *control = window.findChild<QWidget *>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), geometry);
    }

    void titleAndGlyphs()
    {
        ReleaseNotesWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("更新日志"));
        auto *title = window.findChild<SkinLabel *>(QStringLiteral("标签EX2"));
        QCOMPARE(title->caption(), QStringLiteral("更新日志"));
        // families() lists what the font asks for, so this holds even on a machine where MS Gothic
        // is not installed.
        QVERIFY(title->font().families().contains(QStringLiteral("MS Gothic")));
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX3"))->glyph(), SkinButton::Glyph::Minimise);
        QCOMPARE(window.findChild<SkinButton *>(QStringLiteral("按钮EX2"))->glyph(), SkinButton::Glyph::Close);
        QCOMPARE(window.skin().name(), QStringLiteral("背景"));
    }

    void minimiseKeepsAndCloseDestroys()
    {
        // The QPointer turns null when the window is destroyed, which is how the end of this test
        // tells closing from hiding.
        QPointer<ReleaseNotesWindow> window = ReleaseNotesWindow::load();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(ReleaseNotesWindow::load(), window.data());

        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX3")), Qt::LeftButton);
        QVERIFY(window->isMinimized());
        QCOMPARE(ReleaseNotesWindow::current(), window.data());
        // Loading it again brings it back rather than making a second one.
        QCOMPARE(ReleaseNotesWindow::load(), window.data());
        QVERIFY(!window->isMinimized());

        QTest::mouseClick(window->findChild<SkinButton *>(QStringLiteral("按钮EX2")), Qt::LeftButton);
        // Runs the event loop while it waits, so a deletion that is put off until after the click
        // is still seen.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(ReleaseNotesWindow::current(), nullptr);

        // A new one shows the same stored text.
        ReleaseNotesWindow *again = ReleaseNotesWindow::load();
        QCOMPARE(again->logText(), expectedLines().join(QLatin1Char('\n')));
    }
};

// The test class has Q_OBJECT inside a .cpp file, so its moc output must be included after it.
QTEST_MAIN(TestReleaseNotesWindow)
#include "test_release_notes_window.moc"
