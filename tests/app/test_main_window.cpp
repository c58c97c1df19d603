// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"
#include "core/settings_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Loads the canvas and caption windows as the composition root makes them:
// frameless tool windows owned by MainWindow, of their real sizes.
class OwnedWindows : public MainWindow::Steps
{
public:
    QWidget *loadCanvasWindow(MainWindow *owner) override { return make(owner, QSize(400, 400)); }
    QWidget *loadCaptionWindow(MainWindow *owner) override { return make(owner, QSize(417, 102)); }

private:
    static QWidget *make(MainWindow *owner, const QSize &size)
    {
        // The Tool flag keeps the widget a top-level window although it has a parent. The parent
        // still owns it and deletes it, so nothing here has to.
        auto *window = new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint);
        window->setFixedSize(size);
        return window;
    }
};

}  // namespace

// How MainWindow keeps the canvas and caption windows docked: separate windows
// moved along where the program places windows, child widgets where it cannot.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Members are built in the order declared and destroyed in reverse. The window is given
    // references to settings and steps, so it must stay last, and the temporary directory must
    // stay first.
    struct Fixture
    {
        explicit Fixture(MainWindow::Docking docking)
            : settings(run.path())
            , window(settings, steps, docking)
        {
            // The settings object is constructed before this directory exists, but the directory
            // is in place before the window is shown and created() runs. The tests read the docked
            // windows only after that call.
            QDir(run.path()).mkpath(QStringLiteral("config"));
            window.show();
            window.created();
        }
        QTemporaryDir run;
        SettingsFile settings;
        OwnedWindows steps;
        MainWindow window;
    };

private Q_SLOTS:
    // The result depends on the platform plugin, and nothing here selects one: the test has to be
    // run with the offscreen platform.
    void offscreenPlacesWindowsItself()
    {
        QCOMPARE(MainWindow::platformDocking(), MainWindow::Docking::SeparateWindows);
    }

    void dockedAtTheirOffsets_data()
    {
        QTest::addColumn<MainWindow::Docking>("docking");
        QTest::addColumn<bool>("separate");
        QTest::newRow("separate windows") << MainWindow::Docking::SeparateWindows << true;
        QTest::newRow("child widgets") << MainWindow::Docking::ChildWidgets << false;
    }

    void dockedAtTheirOffsets()
    {
        QFETCH(MainWindow::Docking, docking);
        QFETCH(bool, separate);
        Fixture fixture(docking);
        MainWindow &main = fixture.window;
        QWidget *canvas = main.canvasWindow();
        QWidget *caption = main.captionWindow();
        QVERIFY(canvas != nullptr && caption != nullptr);
        QCOMPARE(main.docking(), docking);
        // The steps hand over top-level windows in both modes, so in the child mode isWindow()
        // turns false only if MainWindow has changed them.
        QCOMPARE(canvas->isWindow(), separate);
        QCOMPARE(caption->isWindow(), separate);
        QVERIFY(canvas->isVisible());
        QVERIFY(caption->isVisible());
        QCOMPARE(canvas->size(), QSize(400, 400));

        // Global positions of the client areas are compared, so one check serves both modes and
        // window frames do not count. It is a lambda so that each use measures afresh.
        const auto offsets = [&] {
            return std::make_pair(canvas->mapToGlobal(QPoint(0, 0)) - main.mapToGlobal(QPoint(0, 0)),
                                  caption->mapToGlobal(QPoint(0, 0)) - main.mapToGlobal(QPoint(0, 0)));
        };
        QCOMPARE(offsets().first, MainWindow::kCanvasOffset);
        QCOMPARE(offsets().second, MainWindow::kCaptionOffset);

        // They stay docked when the main window moves.
        main.move(main.pos() + QPoint(123, 45));
        // Separate windows may follow only once events are processed, so this comparison is
        // retried until it holds or times out. The different x and y steps would expose swapped
        // axes.
        QTRY_COMPARE(offsets().first, MainWindow::kCanvasOffset);
        QCOMPARE(offsets().second, MainWindow::kCaptionOffset);

        if (!separate) {
            QCOMPARE(canvas->parentWidget(), &main);
            QCOMPARE(canvas->pos(), MainWindow::kCanvasOffset);
            QCOMPARE(caption->pos(), MainWindow::kCaptionOffset);
            // Inside the window, clear of its edges.
            QVERIFY(main.rect().contains(caption->geometry()));
            // rect() and geometry() share a coordinate system only because the canvas is now a
            // direct child of the main window.
            QVERIFY(main.rect().contains(canvas->geometry()));
        }
    }
};

// Real widgets are created here, so the test needs the full QApplication that this macro sets up.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
