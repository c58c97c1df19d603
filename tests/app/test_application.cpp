// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"
#include "app/main_window.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "canvas/layer_menu_commands.h"
#include "core/settings_file.h"
#include "export/caption_window.h"
#include "kit/icon_list_box.h"
#include "runtime/event_pump.h"
#include "support/test_pictures.h"
#include "windows/release_notes_window.h"
#include "windows/settings_window.h"
#include "windows/update_notice_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Folders of a run that hold pictures, and a staging file's name from a run that is gone.
const QStringList kPictureFolders{QStringLiteral("cache/My picture"), QStringLiteral("cache/body/cats/no face"),
                                  QStringLiteral("cache/body/cats/have face"), QStringLiteral("cache/face/props")};

// The program's own folders besides those, and one a composition was saved to.
const QStringList kOwnFolders{QStringLiteral("cache/My project"), QStringLiteral("config"), QStringLiteral("recovery"),
                              QStringLiteral("saved elsewhere")};

// Gets the id of a process that has ended: the child exits at once, and waitpid() collects it so
// that no zombie keeps the id in use. A file with this id in its name then looks like one whose
// maker is gone. _exit() ends the child without running the exit handlers or flushing the buffers
// it inherited from the test process.
QString goneRunsStagingName()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QStringLiteral(".saving-%1-00000000deadbeef.tmp").arg(child);
}

// Written before every test and compared byte for byte after some of them, so the CR LF endings
// and the order of the keys matter. All four web addresses point to this machine, so no test
// depends on an outside server. The value "o" is what the settings window writes for an update box
// without its tick.
const QByteArray kConfig("[up]\r\nup=o\r\n[combo box]\r\nbody=have face\r\n"
                         "[web]\r\nupdate=http://127.0.0.1:9/\r\nnotes=http://127.0.0.1:9/\r\n"
                         "counter=http://127.0.0.1:9/\r\nprobe=http://127.0.0.1:9/\r\n");

// A file that cannot be opened and an empty file both give an empty array, so compare the result
// with content that is not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The program's life as the composition root runs it: which ways of closing
// windows end the message loop (through EventPump's quit request).
class TestApplication : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_run;
    std::unique_ptr<Application> m_app;
    QString m_staged;

    QString configPath() const { return m_run->filePath(QStringLiteral("config/config.ini")); }

    // Closed as the window system closes a window (the close button of its frame).
    static void closeBySystem(QWidget *window)
    {
        // QVERIFY in a helper returns from the helper only. The failure is recorded, but the
        // calling test goes on with its next line.
        QVERIFY(window->windowHandle() != nullptr);
        window->windowHandle()->close();
    }

private Q_SLOTS:
    // Set once, before the first init() builds an Application, and left in place for the whole
    // test process.
    void initTestCase() { qputenv("PELMORA_CONNECTIVITY", "offline"); }

    void init()
    {
        EventPump::clearQuitRequest();
        m_run = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_run->path()).mkpath(QStringLiteral("config")));
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(kConfig);
        config.close();
        if (QByteArray(QTest::currentTestFunction()) == "stagingLeftByARunThatIsGoneIsRemovedAtStart") {
            const QString staged = goneRunsStagingName();
            m_staged = staged;
            for (const QString &folder : kPictureFolders + kOwnFolders) {
                QVERIFY(QDir(m_run->path()).mkpath(folder));
                for (const QString &name : {staged, QStringLiteral("1.png")}) {
                    QFile file(m_run->filePath(folder + QLatin1Char('/') + name));
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write("half a picture");
                }
            }
            QFile recent(m_run->filePath(QStringLiteral("config/recent.txt")));
            QVERIFY(recent.open(QIODevice::WriteOnly));
            recent.write(m_run->filePath(QStringLiteral("saved elsewhere/猫.pelmora")).toUtf8() + '\n');
        }
        m_app = std::make_unique<Application>(m_run->path());
        m_app->start();
        QVERIFY(m_app->mainWindow() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(m_app->mainWindow()));
    }

    void cleanup()
    {
        m_app.reset();
        m_run.reset();
        EventPump::clearQuitRequest();
    }

    // A copy half made when a run was killed goes soon after the next start
    // (off the interface thread), from the picture folder, from every folder
    // of the library and from every other folder the program writes into;
    // the pictures stay.
    void stagingLeftByARunThatIsGoneIsRemovedAtStart()
    {
        for (const QString &folder : kPictureFolders) {
            const auto left = [&] {
                return QDir(m_run->filePath(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            };
            QTRY_COMPARE_WITH_TIMEOUT(left(), QStringList{QStringLiteral("1.png")}, 30000);
        }
        // In the program's other folders (where a run killed during 保存工程
        // or while its canvas was kept leaves one), beside files of their own.
        for (const QString &folder : kOwnFolders) {
            const QDir dir(m_run->filePath(folder));
            QTRY_VERIFY2_WITH_TIMEOUT(!dir.exists(m_staged), qPrintable(folder), 30000);
            QVERIFY(dir.exists(QStringLiteral("1.png")));
        }
    }

    void closingMainWindowAloneEndsTheProgram()
    {
        closeBySystem(m_app->mainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(EventPump::quitRequested(), 60000);
        QCOMPARE(EventPump::quitExitCode(), 0);
        QVERIFY(m_app->mainWindow() == nullptr);
        // The test calls the exit routine itself, and the configuration is compared only
        // afterwards, so that a write made on the way out would show up too.
        m_app->exitRoutine();
        QCOMPARE(contents(configPath()), kConfig);
    }

    void anotherOpenWindowKeepsTheProgramRunning_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("settings") << QStringLiteral("settings");
        QTest::newRow("release notes") << QStringLiteral("release notes");
        QTest::newRow("update notice") << QStringLiteral("update notice");
    }

    void anotherOpenWindowKeepsTheProgramRunning()
    {
        QFETCH(QString, window);
        // Weak, because closing deletes each of these windows: a plain pointer would dangle once
        // the window is closed at the end of the test, and here null also tells that the window
        // went too early.
        QPointer<QWidget> other;
        if (window == QStringLiteral("settings")) {
            // openOrRaise() needs a SettingsController, which this test does not have, so the
            // window is opened by pressing the main window's button.
            auto *button = m_app->mainWindow()->findChild<QAbstractButton *>(QStringLiteral("按钮EX2_设置"));
            QVERIFY(button != nullptr);
            button->click();
            other = SettingsWindow::current();
        } else if (window == QStringLiteral("release notes")) {
            other = ReleaseNotesWindow::load();
        } else {
            other = UpdateNoticeWindow::load(SettingsFile(m_run->path()));
        }
        QVERIFY(other != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(other));

        closeBySystem(m_app->mainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow() == nullptr, 60000);
        // The message loop goes on while the other window is open.
        QTest::qWait(300);
        QVERIFY(!EventPump::quitRequested());
        QVERIFY(other != nullptr && other->isVisible());

        // It was the last window: its closing ends the program.
        closeBySystem(other);
        // SecondaryWindow switches WA_QuitOnClose off, so Qt's own rule about the last window does
        // not count these windows. What is awaited here is the program's own request through
        // EventPump.
        QTRY_VERIFY_WITH_TIMEOUT(EventPump::quitRequested(), 60000);
        QCOMPARE(EventPump::quitExitCode(), 0);
        m_app->exitRoutine();
        // Only the exit button saves the combo texts.
        QCOMPARE(contents(configPath()), kConfig);
    }

    void ctrlVOnTheMainWindowPastesOntoTheCanvas()
    {
        // The canvas window may appear only after start() has returned, so the test waits for it
        // instead of expecting it at once.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow()->canvasWindow() != nullptr, 60000);
        auto *canvas = qobject_cast<CanvasWindow *>(m_app->mainWindow()->canvasWindow());
        QVERIFY(canvas != nullptr);
        QImage picture(30, 20, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        // The clipboard takes ownership of the data object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(data);

        QTest::keyClick(m_app->mainWindow(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(canvas->state().placedCount, 1);
        // A pasted picture counts as placed but not as picked; picks are counted for pictures
        // taken from the library lists.
        QCOMPARE(canvas->state().pickCount, 0);
        // The picture is centred on the point (200, 200): 200 - 30 / 2 = 185 and 200 - 20 / 2 =
        // 190.
        QCOMPARE(canvas->model().itemRect(canvas->model().lastIssuedId()), QRect(185, 190, 30, 20));
    }

    // The caption boxes and the composition's captions and output size follow
    // each other both ways: what is typed goes into the composition, and a
    // composition put in place or brought back by an undo shows in the boxes.
    void captionBoxesAndCompositionFollowEachOther()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow()->captionWindow() != nullptr, 60000);
        auto *canvas = qobject_cast<CanvasWindow *>(m_app->mainWindow()->canvasWindow());
        auto *captions = qobject_cast<CaptionWindow *>(m_app->mainWindow()->captionWindow());
        QVERIFY(canvas != nullptr && captions != nullptr);
        auto *first = captions->findChild<QLineEdit *>(QStringLiteral("编辑框1_透明标签1"));
        auto *width = captions->findChild<QLineEdit *>(QStringLiteral("编辑框1"));
        auto *height = captions->findChild<QLineEdit *>(QStringLiteral("编辑框2"));
        QVERIFY(first != nullptr && width != nullptr && height != nullptr);
        // The boxes' starting words are on the canvas from the start.
        QCOMPARE(canvas->composition().item(9)->text, QStringLiteral("输入文字"));
        QCOMPARE(canvas->composition().item(9)->font, CaptionWindow::captionFont());

        first->setText(QStringLiteral("早上好"));
        // The unit and the sign are deliberate: "200px" has to be read as 200, and "-50" has to
        // keep its minus, as the comparison of outputSize below expects.
        width->setText(QStringLiteral("200px"));
        height->setText(QStringLiteral("-50"));
        captions->setCaptionOutline(1, QColor(Qt::white));
        // A copy by value, so later changes on the canvas do not touch it. It is the base for the
        // second composition and the reference after the undo.
        const Composition typed = canvas->composition();
        QCOMPARE(typed.item(9)->text, QStringLiteral("早上好"));
        QCOMPARE(typed.item(9)->outline->colour, QColor(Qt::white));
        QCOMPARE(typed.outputSize, (Composition::OutputSize{200, -50}));

        // This one differs from the typed composition in text, colour, outline and output size, so
        // a box or caption setting that fails to follow is caught by one of the comparisons below.
        Composition other = typed;
        other.item(9)->text = QStringLiteral("晚安");
        other.item(9)->colour = Qt::red;
        other.item(9)->outline.reset();
        // No value is not the same as 0: both size boxes have to end up empty.
        other.outputSize = {std::nullopt, std::nullopt};
        canvas->replaceComposition(other);
        QCOMPARE(first->text(), QStringLiteral("晚安"));
        QCOMPARE(captions->captionColour(1), QColor(Qt::red));
        QVERIFY(!captions->captionOutline(1).has_value());
        QVERIFY(width->text().isEmpty() && height->text().isEmpty());

        // Undo brings the typed composition back, and the boxes with it; what
        // was typed as "200px" still reads the same.
        canvas->history().undo();
        QCOMPARE(first->text(), QStringLiteral("早上好"));
        QCOMPARE(captions->captionOutline(1), std::optional<QColor>(Qt::white));
        // The composition holds the width as a number, so the box comes back as "200", without the
        // unit that was typed.
        QCOMPARE(width->text(), QStringLiteral("200"));
        QCOMPARE(height->text(), QStringLiteral("-50"));
        QCOMPARE(canvas->composition().item(9)->text, QStringLiteral("早上好"));
        QCOMPARE(canvas->composition().outputSize, typed.outputSize);

        // 新建画板: the captions back to the boxes' starting words.
        canvas->clearComposition();
        // The first box had shown other words since the undo, so this proves that clearing writes
        // to the box and not just to the canvas.
        QCOMPARE(first->text(), QStringLiteral("输入文字"));
        QCOMPARE(canvas->composition().item(9)->font, CaptionWindow::captionFont());
    }

    // Files from outside go where a drop on the canvas goes: each picture placed
    // as the user's own (centred, then 20 px further each), anything else refused.
    void filesFromOutsideArePlacedOnTheCanvas()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow()->canvasWindow() != nullptr, 60000);
        auto *canvas = qobject_cast<CanvasWindow *>(m_app->mainWindow()->canvasWindow());
        QVERIFY(canvas != nullptr);
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::cyan);
        const QString first = m_run->filePath(QStringLiteral("图 one.png"));
        const QString second = m_run->filePath(QStringLiteral("two.bmp"));
        QVERIFY(picture.save(first, "PNG"));
        QVERIFY(picture.save(second, "BMP"));
        // The name ends in .png but the content is plain text, so the refusal has to come from
        // decoding the file and not from its extension.
        const QString notAPicture = m_run->filePath(QStringLiteral("notes.png"));
        QFile notes(notAPicture);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();

        // The two bad entries stand between the two good ones: if the work stopped at the first
        // failure, one picture would be placed instead of two.
        m_app->takeHandedOver({first, notAPicture, m_run->filePath(QStringLiteral("missing.png")), second});
        QCOMPARE(canvas->state().placedCount, 2);
        QCOMPARE(canvas->state().pickCount, 0);
        // Reading the first picture as last - 1 relies on ids given out one after the other, with
        // none used up by the refused files.
        const int last = canvas->model().lastIssuedId();
        // The first picture is centred on (200, 200): 200 - 40 / 2 = 180 and 200 - 30 / 2 = 185.
        // The second lies 20 px further right and down, at (200, 205).
        QCOMPARE(canvas->model().itemRect(last - 1), QRect(180, 185, 40, 30));
        QCOMPARE(canvas->model().itemRect(last), QRect(200, 205, 40, 30));

        // Nothing handed over: nothing placed.
        m_app->takeHandedOver({});
        QCOMPARE(canvas->state().placedCount, 2);
    }

    void tabGoesRoundTheThreeWindowsAndNamesEveryStop_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void tabGoesRoundTheThreeWindowsAndNamesEveryStop()
    {
        QFETCH(bool, forward);
        // One stop of the ring: the object names of the top-level window and of the control, and
        // the name a screen reader is given. The strings are UTF-8 literals, so they go through
        // fromUtf8() before they are compared.
        struct Stop
        {
            const char *window;
            const char *control;
            const char *spoken;
        };
        // MainWindow down the body column, down the face column, along the header
        // and to the two links; the canvas; the caption window in its order; and round again.
        const QList<Stop> ring{
            {"MainWindow", "图标列表框EX1_body类", "身体分类"},
            {"MainWindow", "组合框EX1_身体", "身体样式"},
            {"MainWindow", "图标列表框EX1_身体", "身体图片"},
            {"MainWindow", "组合框EX1_脸型", "表情样式"},
            {"MainWindow", "图标列表框EX1_脸型", "表情图片"},
            {"MainWindow", "图标列表框EX1_face类", "表情分类"},
            {"MainWindow", "按钮EX4_工程", "工程"},
            {"MainWindow", "按钮EX2_设置", "设置"},
            {"MainWindow", "按钮EX3_最小化", "最小化"},
            {"MainWindow", "按钮EX1_退出", "退出"},
            {"MainWindow", "标签EX1", "Pelmora 表情工坊"},
            {"MainWindow", "标签EX2", "官网"},
            {"CanvasWindow", "CanvasWindow", "画板"},
            {"CaptionWindow", "颜色选择器1_透明标签1", "颜色"},
            {"CaptionWindow", "编辑框1_透明标签1", "文字一"},
            {"CaptionWindow", "颜色选择器1_透明标签2", "颜色"},
            {"CaptionWindow", "编辑框1_透明标签2", "文字二"},
            {"CaptionWindow", "编辑框1", "宽"},
            {"CaptionWindow", "编辑框2", "高"},
            {"CaptionWindow", "按钮2", "保存并复制"},
            {"CaptionWindow", "按钮1", "打开文件夹"},
        };
        MainWindow *main = m_app->mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(main->canvasWindow() != nullptr && main->captionWindow() != nullptr, 60000);
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The walk has to begin at entry 0 of the ring, because the index arithmetic below counts
        // from there.
        main->bodyCategoryList()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), main->bodyCategoryList());

        const qsizetype count = ring.size();
        for (qsizetype step = 1; step <= count; ++step) {
            // With 21 stops, the forward walk visits 1, 2, and so on to 20, then 21 % 21 = 0. The
            // backward walk takes (21 - step) % 21, which gives 20, 19, and so on down to 0. Both
            // finish on the starting control, which proves that the ring closes.
            const Stop &stop = ring.at(forward ? step % count : (count - step) % count);
            // The key goes to whatever holds the focus now, since the ring crosses from one window
            // to another. Qt treats Tab with Shift held as a step backwards.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget()->objectName(), QString::fromUtf8(stop.control),
                                      10000);
            QWidget *focus = QApplication::focusWidget();
            QCOMPARE(focus->window()->objectName(), QString::fromUtf8(stop.window));
            // Real keystrokes go to the active window, so moving the focus widget alone would not
            // be enough when the ring passes into another window.
            QTRY_VERIFY(focus->window()->isActiveWindow());
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus);
            QVERIFY(iface != nullptr);
            QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(stop.spoken));
        }
    }

    void theWindowsAreWindowsAndTheCanvasACanvasToAScreenReader()
    {
        MainWindow *main = m_app->mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(main->canvasWindow() != nullptr && main->captionWindow() != nullptr, 60000);
        // A widget without an accessible interface reads as NoRole with an empty name, so the
        // comparison fails with values that can be read instead of dereferencing null.
        const auto read = [](QWidget *widget) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
            return iface != nullptr ? qMakePair(iface->role(), iface->text(QAccessible::Name))
                                    : qMakePair(QAccessible::NoRole, QString());
        };
        QCOMPARE(read(main), qMakePair(QAccessible::Window, QStringLiteral("Pelmora")));
        QCOMPARE(read(main->canvasWindow()), qMakePair(QAccessible::Canvas, QStringLiteral("画板")));
        QCOMPARE(read(main->captionWindow()), qMakePair(QAccessible::Window, QStringLiteral("文字与输出")));
    }

    void theKeyboardAlonePicksABody()
    {
        // A library of one body category with two pictures.
        m_app.reset();
        const QString folder = m_run->filePath(QStringLiteral("cache/body/兔兔/no face"));
        // The folders are made while no Application is running: the one from init() has just been
        // ended, and the next is built once the pictures are in place.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(m_run->filePath(QStringLiteral("cache/face"))));
        QByteArray second;
        for (const auto &[name, colour] : {std::pair{"1.png", Qt::red}, std::pair{"2.png", Qt::blue}}) {
            QImage picture(40, 40, QImage::Format_ARGB32);
            picture.fill(colour);
            QVERIFY(picture.save(QDir(folder).filePath(QString::fromUtf8(name)), "PNG"));
        }
        // Taken from the file rather than encoded again, because the canvas is later compared with
        // the exact bytes on disk.
        second = contents(QDir(folder).filePath(QStringLiteral("2.png")));
        m_app = std::make_unique<Application>(m_run->path());
        m_app->start();
        MainWindow *main = m_app->mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(main->canvasWindow() != nullptr, 60000);
        auto *canvas = qobject_cast<CanvasWindow *>(main->canvasWindow());
        // The list is filled some time after the start, so the count is polled. The keys sent
        // below need both pictures to be there.
        QTRY_COMPARE_WITH_TIMEOUT(main->bodyPictureList()->count(), 2, 60000);
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        main->bodyCategoryList()->setFocus(Qt::OtherFocusReason);

        // Tab, Tab: the body pictures, the first one current.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), main->bodyPictureList());
        // currentItem() counts from 1, so this is the first picture, while the accessible children
        // below count from 0.
        QCOMPARE(main->bodyPictureList()->currentItem(), 1);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(main->bodyPictureList());
        QCOMPARE(list->childCount(), 2);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("1.png"));
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("2.png"));
        // Reaching the list and having a current picture must not pick it; only Return or Space
        // does that.
        QCOMPARE(canvas->state().pickCount, 0);

        // Right, Return: the second picture is picked. The first pick of a run lays
        // the notice card; the second places the picture itself.
        QTest::keyClick(main->bodyPictureList(), Qt::Key_Right);
        QTest::keyClick(main->bodyPictureList(), Qt::Key_Return);
        QCOMPARE(canvas->state().pickCount, 1);
        // Space picks the current picture just as Return does, so the two picks cover both keys.
        QTest::keyClick(main->bodyPictureList(), Qt::Key_Space);
        QCOMPARE(canvas->state().pickCount, 2);
        // The two pictures have different colours and so different bytes; a match with 2.png
        // proves that the Right key moved the current item.
        QCOMPARE(canvas->state().selectedBodyBytes, second);
    }

    // A held Ctrl+S: the next save is asked for while a save counts the picture
    // folder (the count dispatches events after the first file it finds).
    void aSaveAskedForDuringAnotherRunsAfterIt_data()
    {
        // The enum travels as an int and is cast back in the save lambda, so it needs no
        // registration with Qt's type system.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("save and copy") << int(LayerMenuCommands::SaveAndCopy) << "jpg";
        QTest::newRow("transparent sticker") << int(LayerMenuCommands::SaveTransparentSticker) << "png";
    }

    void aSaveAskedForDuringAnotherRunsAfterIt()
    {
        QFETCH(int, entry);
        QFETCH(QString, suffix);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow()->canvasWindow() != nullptr, 60000);
        auto *canvas = qobject_cast<CanvasWindow *>(m_app->mainWindow()->canvasWindow());
        QVERIFY(canvas != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(canvas));
        const QDir pictures(m_run->filePath(QStringLiteral("cache/My picture")));
        QVERIFY(pictures.mkpath(QStringLiteral(".")));
        // This file has two uses. It gives the count something to find, which is the point where
        // events are dispatched, and it takes number 1, so the two saves have to come out as 2 and
        // 3.
        QFile first(pictures.filePath(QStringLiteral("1.") + suffix));
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write("earlier picture");
        first.close();
        const auto saved = [&] { return pictures.entryList({QStringLiteral("*.") + suffix}, QDir::Files).size(); };
        const auto save = [&] { canvas->layerMenuCommands().run(static_cast<LayerMenuCommands::Entry>(entry)); };

        bool askedInside = false;
        // -1 can never be a number of files, so a timer that did not run is not mistaken for an
        // empty folder.
        qsizetype savedInside = -1;
        // A timer of 0 ms fires the next time events are dispatched. No event loop runs between
        // here and the outer save(), so that happens inside the save. If the save dispatched no
        // events, askedInside would still be false afterwards.
        QTimer::singleShot(0, this, [&] {
            askedInside = true;
            save();
            savedInside = saved();
        });
        save();
        QVERIFY(askedInside);
        // Nothing was saved inside the first save; both pictures are there after it.
        QCOMPARE(savedInside, 1);
        QCOMPARE(saved(), 3);
        QVERIFY(QFileInfo::exists(pictures.filePath(QStringLiteral("2.") + suffix)));
        QVERIFY(QFileInfo::exists(pictures.filePath(QStringLiteral("3.") + suffix)));
    }

    // Ctrl+G makes its animation from the event loop; a save asked for
    // meanwhile waits for it, then runs.
    void aSaveAskedForWhileAnAnimationIsMadeRunsAfterIt()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow()->canvasWindow() != nullptr, 60000);
        auto *canvas = qobject_cast<CanvasWindow *>(m_app->mainWindow()->canvasWindow());
        QVERIFY(canvas != nullptr);
        // A copy is changed and then put in place as a whole through replaceComposition(), so the
        // canvas sees one complete change.
        Composition moving = canvas->composition();
        Composition::Item item;
        // One above the highest id in use, so the new item cannot clash with one that is already
        // there.
        item.id = moving.lastId() + 1;
        item.bytes = TestPictures::filledPng(80, 40, Qt::red);
        // The item carries both its encoded bytes and the decoded picture. Decoding from the same
        // bytes keeps the two in agreement.
        item.picture = Composition::decodePicture(item.bytes);
        item.left = 100;
        item.top = 100;
        // The spin gives the composition something that moves, so there is an animation to make.
        item.motion = {Composition::Motion::Kind::Spin, Composition::Motion::kSlowMs};
        moving.items.append(item);
        canvas->replaceComposition(moving);

        const QDir pictures(m_run->filePath(QStringLiteral("cache/My picture")));
        QWidget *main = m_app->mainWindow();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_G, Qt::ControlModifier);
        // This follows the key press with no return to the event loop, so the save is asked for
        // while the animation is still unfinished.
        canvas->layerMenuCommands().run(LayerMenuCommands::SaveAndCopy);
        // Neither is done yet: the animation goes on from the event loop, the save waits for it.
        QVERIFY(!pictures.exists(QStringLiteral("1.gif")));
        QVERIFY(!pictures.exists(QStringLiteral("1.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(pictures.exists(QStringLiteral("1.jpg")), 60000);
        // This needs no wait of its own and checks the order: the save runs after the animation,
        // so once 1.jpg exists, 1.gif must already be there.
        QVERIFY(pictures.exists(QStringLiteral("1.gif")));
        // GIF89a is the form of the format whose control blocks carry frame delays and
        // transparency.
        QVERIFY(contents(pictures.filePath(QStringLiteral("1.gif"))).startsWith("GIF89a"));

        // Ctrl+Shift+G: the transparent one, the next number. (The toast may have taken the activation.)
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.exists(QStringLiteral("2.gif")), 60000);
        // fromData() decodes the first frame, which is enough to check the size and the
        // see-through corner pixel.
        const QImage first = QImage::fromData(contents(pictures.filePath(QStringLiteral("2.gif"))));
        QVERIFY(!first.isNull());
        QVERIFY(first.width() < 400);
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
    }

    void exitButtonSavesAndEndsWithAnotherWindowOpen()
    {
        // Weak, since the exit routine is expected to delete this window; the pointer must then
        // read null.
        QPointer<QWidget> notes = ReleaseNotesWindow::load();
        QVERIFY(QTest::qWaitForWindowExposed(notes));
        auto *exit = m_app->mainWindow()->findChild<QAbstractButton *>(QStringLiteral("按钮EX1_退出"));
        QVERIFY(exit != nullptr);
        exit->click();
        // Checked straight after the click, with no wait: the exit button asks for the end at
        // once, even though the notes window is still open.
        QVERIFY(EventPump::quitRequested());
        QCOMPARE(EventPump::quitExitCode(), 0);
        m_app->exitRoutine();
        // The window was never closed by the test, so it is the exit routine that has to destroy
        // it.
        QVERIFY(notes == nullptr);
        // The combo texts were saved: the face key joined its section.
        QByteArray expected = kConfig;
        // Derived from kConfig, so any other change the save makes to the file fails the
        // comparison as well. The new key goes right after body= in the same section, and its
        // value is empty.
        expected.replace("body=have face\r\n", "body=have face\r\nface=\r\n");
        QCOMPARE(contents(configPath()), expected);
    }
};

// Makes the one QApplication that all the tests share, while the program's own Application is
// built anew in init(). The .moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestApplication)
#include "test_application.moc"
