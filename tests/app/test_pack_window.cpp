// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pack_window.h"
#include "app/project_menu.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives PackWindow without showing it: the tests call its commands and read back its pack, report
// and row texts, the manifest and the exported files. A function stands in for the canvas and
// another for the question where to save, so changing a captured variable changes what the next
// command gets. Opening a second window on the same folder shows what was really saved. The last
// test checks the entry in ProjectMenu that opens the packs.
Composition square(const QColor &colour)
{
    Composition composition;
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    item.bytes = TestPictures::filledPng(120, 80, colour);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = 100;
    item.top = 150;
    composition.items = {item};
    return composition;
}

// Keeps the pack's own order, so a comparison checks the order of the stickers as well as their
// names.
QStringList files(const StickerPack &pack)
{
    QStringList names;
    for (const StickerPack::Sticker &sticker : pack.stickers)
        names << sticker.file;
    return names;
}

}  // namespace

// Each test makes its own temporary folder, so none depends on another or on the order they run
// in.
class TestPackWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every command is kept in the manifest at once: a window opened later
    // (a new run) shows the same pack.
    void commandsAreKeptInTheManifest()
    {
        QTemporaryDir run;
        // Captured by reference, so each addCanvas takes a square of the colour set just before
        // it. It is declared before the window and so outlives the window's function.
        QColor colour = Qt::red;
        PackWindow window(run.path(), [&colour] { return square(colour); });
        window.addCanvas();
        colour = Qt::blue;
        window.addCanvas();
        colour = Qt::green;
        window.addCanvas();
        QCOMPARE(files(window.pack()), (QStringList{"1.pelmora", "2.pelmora", "3.pelmora"}));
        // Places count from 0: the sticker added last is the current one.
        QCOMPARE(window.currentSticker(), 2);

        window.moveCurrent(-1);
        QCOMPARE(files(window.pack()), (QStringList{"1.pelmora", "3.pelmora", "2.pelmora"}));
        // The selection moves with the sticker, from place 2 to 1, so the emoji set next belong to
        // 3.pelmora.
        QCOMPARE(window.currentSticker(), 1);
        window.setEmoji(QStringLiteral("😀  👍"));
        window.setCurrentSticker(0);
        // Place 0 is 1.pelmora. Removing it deletes its file too, and the others keep their names
        // and are not numbered again.
        window.removeCurrent();
        QCOMPARE(files(window.pack()), (QStringList{"3.pelmora", "2.pelmora"}));
        QVERIFY(!QFileInfo::exists(QDir(window.folder()).filePath(QStringLiteral("1.pelmora"))));

        const StickerPack::Loaded kept = StickerPack::read(window.folder());
        QVERIFY2(kept.pack.has_value(), qPrintable(kept.reason));
        QCOMPARE(*kept.pack, window.pack());
        // Two spaces between the emoji do not make an empty one in the list.
        QCOMPARE(kept.pack->stickers.at(0).emoji, (QStringList{QStringLiteral("😀"), QStringLiteral("👍")}));
        QCOMPARE(window.folder(), StickerPack::folderOf(run.path(), PackWindow::kPackName));

        // No canvas function is given: this window only reads the pack and must not be asked to
        // add to it.
        PackWindow again(run.path(), {});
        QCOMPARE(again.pack(), window.pack());
    }

    void emojiOverTheLimitAreRefused()
    {
        QTemporaryDir run;
        PackWindow window(run.path(), [] { return square(Qt::red); });
        window.addCanvas();
        window.setEmoji(QStringLiteral("😀 😁 😂 🤣"));
        // Four are one too many, and none is kept, not the first three.
        QVERIFY(window.pack().stickers.at(0).emoji.isEmpty());
        QVERIFY(window.report().contains(QStringLiteral("最多 3 个")));
    }

    // An export the platform does not take says why and asks for no file;
    // one it takes is written where the user says, with a row per file.
    void exportShowsTheRowsOrWhyNot()
    {
        QTemporaryDir run;
        PackWindow window(run.path(), [] { return square(Qt::red); });
        // Counts how often the window asks for an output path, which shows whether a refusal came
        // before the question.
        int asked = 0;
        const QString out = run.filePath(QStringLiteral("out"));
        window.setAskOutput([&asked, &out](const QString &) {
            ++asked;
            return out;
        });
        window.addCanvas();
        window.choosePlatform(QStringLiteral("whatsapp"));
        window.exportPack();
        // One sticker is fewer than the three WhatsApp needs, so the export stops before asking.
        QCOMPARE(asked, 0);
        QVERIFY2(window.report().contains(QStringLiteral("3 到 30")), qPrintable(window.report()));

        // Signal takes the same single sticker, so only the platform changed between refusal and
        // export.
        window.choosePlatform(QStringLiteral("signal"));
        window.exportPack();
        QCOMPARE(asked, 1);
        QVERIFY(QFileInfo(out + QStringLiteral("/01.png")).isFile());
        QVERIFY2(window.report().contains(QStringLiteral("01.png  512×512")), qPrintable(window.report()));
    }

    // A moving canvas is marked in its row, and goes into an export as the
    // platform's moving sticker: Telegram's WebM.
    void aMovingStickerIsShownAndExportedMoving()
    {
        QTemporaryDir run;
        bool turning = false;
        PackWindow window(run.path(), [&turning] {
            Composition composition = square(Qt::red);
            if (turning)
                composition.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
            return composition;
        });
        window.addCanvas();
        turning = true;
        window.addCanvas();
        QVERIFY(!window.rowText(0).contains(QStringLiteral("动图")));
        // The row counts from 1, so the sticker at place 1 shows "2.", then its file and the mark
        // for a moving one.
        QCOMPARE(window.rowText(1), QStringLiteral("2.  2.pelmora   动图"));
        // A window opened later reads the same from the files.
        PackWindow again(run.path(), {});
        QCOMPARE(again.rowText(1), window.rowText(1));

        const QString out = run.filePath(QStringLiteral("telegram"));
        window.setAskOutput([&out](const QString &) { return out; });
        window.choosePlatform(QStringLiteral("telegram"));
        window.exportPack();
        // The still sticker stays a PNG; one moving sticker does not change the others.
        QVERIFY(QFileInfo(out + QStringLiteral("/01.png")).isFile());
        QVERIFY(QFileInfo(out + QStringLiteral("/02.webm")).isFile());
        QVERIFY2(window.report().contains(QStringLiteral("02.webm")), qPrintable(window.report()));
        QVERIFY2(window.report().contains(QStringLiteral("动图 ")), qPrintable(window.report()));
    }

    // 贴纸包… comes after every entry the menu had, and only when it can open.
    void theMenuEntryComesLast()
    {
        QTemporaryDir run;
        ProjectMenu menu(run.path(), {});
        QCOMPARE(menu.menu().entries().size(), 3);
        // 0 means there is no such entry, as no function to open the packs was set.
        QCOMPARE(menu.packsEntry(), 0);
        int opened = 0;
        ProjectMenu withPacks(run.path(), {});
        withPacks.setOpenPacks([&opened] { ++opened; });
        const QList<PopupMenu::Entry> entries = withPacks.menu().entries();
        // The three entries from before, a separator and the new entry make five.
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(0).text, QStringLiteral("新建画板"));
        QVERIFY(entries.at(3).separator);
        QCOMPARE(entries.at(4).text, QStringLiteral("贴纸包…"));
        // Entries are numbered from 1 here, so place 4 in the list is 5, and 0 is left free for
        // none.
        QCOMPARE(withPacks.packsEntry(), 5);
        withPacks.run(withPacks.packsEntry());
        QCOMPARE(opened, 1);
    }
};

QTEST_MAIN(TestPackWindow)
#include "test_pack_window.moc"
