#include "app/application.h"
#include "app/main_window.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "core/settings_file.h"
#include "export/caption_window.h"
#include "runtime/event_pump.h"
#include "windows/release_notes_window.h"
#include "windows/settings_window.h"
#include "windows/update_notice_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

const QByteArray kConfig("[up]\r\nup=o\r\n[combo box]\r\nbody=have face\r\n"
                         "[web]\r\nupdate=http://127.0.0.1:9/\r\nnotes=http://127.0.0.1:9/\r\n"
                         "counter=http://127.0.0.1:9/\r\nprobe=http://127.0.0.1:9/\r\n");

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

    QString configPath() const { return m_run->filePath(QStringLiteral("config/config.ini")); }

    // Closed as the window system closes a window (the close button of its frame).
    static void closeBySystem(QWidget *window)
    {
        QVERIFY(window->windowHandle() != nullptr);
        window->windowHandle()->close();
    }

private Q_SLOTS:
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

    void closingMainWindowAloneEndsTheProgram()
    {
        closeBySystem(m_app->mainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(EventPump::quitRequested(), 60000);
        QCOMPARE(EventPump::quitExitCode(), 0);
        QVERIFY(m_app->mainWindow() == nullptr);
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
        QPointer<QWidget> other;
        if (window == QStringLiteral("settings")) {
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
        QTRY_VERIFY_WITH_TIMEOUT(EventPump::quitRequested(), 60000);
        QCOMPARE(EventPump::quitExitCode(), 0);
        m_app->exitRoutine();
        // Only the exit button saves the combo texts.
        QCOMPARE(contents(configPath()), kConfig);
    }

    void ctrlVOnTheMainWindowPastesOntoTheCanvas()
    {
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
        QGuiApplication::clipboard()->setMimeData(data);

        QTest::keyClick(m_app->mainWindow(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(canvas->state().placedCount, 1);
        QCOMPARE(canvas->state().pickCount, 0);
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
        width->setText(QStringLiteral("200px"));
        height->setText(QStringLiteral("-50"));
        captions->setCaptionOutline(1, QColor(Qt::white));
        const Composition typed = canvas->composition();
        QCOMPARE(typed.item(9)->text, QStringLiteral("早上好"));
        QCOMPARE(typed.item(9)->outline->colour, QColor(Qt::white));
        QCOMPARE(typed.outputSize, (Composition::OutputSize{200, -50}));

        Composition other = typed;
        other.item(9)->text = QStringLiteral("晚安");
        other.item(9)->colour = Qt::red;
        other.item(9)->outline.reset();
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
        QCOMPARE(width->text(), QStringLiteral("200"));
        QCOMPARE(height->text(), QStringLiteral("-50"));
        QCOMPARE(canvas->composition().item(9)->text, QStringLiteral("早上好"));
        QCOMPARE(canvas->composition().outputSize, typed.outputSize);

        // 新建画板: the captions back to the boxes' starting words.
        canvas->clearComposition();
        QCOMPARE(first->text(), QStringLiteral("输入文字"));
        QCOMPARE(canvas->composition().item(9)->font, CaptionWindow::captionFont());
    }

    void exitButtonSavesAndEndsWithAnotherWindowOpen()
    {
        QPointer<QWidget> notes = ReleaseNotesWindow::load();
        QVERIFY(QTest::qWaitForWindowExposed(notes));
        auto *exit = m_app->mainWindow()->findChild<QAbstractButton *>(QStringLiteral("按钮EX1_退出"));
        QVERIFY(exit != nullptr);
        exit->click();
        QVERIFY(EventPump::quitRequested());
        QCOMPARE(EventPump::quitExitCode(), 0);
        m_app->exitRoutine();
        QVERIFY(notes == nullptr);
        // The combo texts were saved: the face key joined its section.
        QByteArray expected = kConfig;
        expected.replace("body=have face\r\n", "body=have face\r\nface=\r\n");
        QCOMPARE(contents(configPath()), expected);
    }
};

QTEST_MAIN(TestApplication)
#include "test_application.moc"
