// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/program_folders.h"
#include "document/composition_file.h"
#include "export/pack_export.h"
#include "export/sticker_pack.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks sticker packs on disk and on their way to export: where a pack's folder lies, how
// stickers enter, move and leave, which manifests are taken or refused, and which mixes of
// stickers a platform accepts. Tests that touch the disk work in a temporary folder of their own,
// which goes away when the test ends. The helpers below supply file bytes, a small composition and
// readable JSON. Packs are built in memory, written out and read back, so what is compared has
// been through the real file format. Tables ending in _data feed the test of the same name one row
// at a time.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QFile::write returns the count of bytes taken, or -1 on error, so comparing it with the full
    // size also catches a short write.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A composition with one red square placed on the canvas.
Composition square(const QColor &colour)
{
    // The item carries both the encoded PNG and the picture decoded from those same bytes, so the
    // two agree. Its left edge, 100, is what survivesARestart looks for after a round trip.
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

// JSON written with ' for ", to keep the tables readable.
QByteArray json(const char *text)
{
    // Every ' is replaced, so a text passed here cannot hold an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

}  // namespace

// The object has no fields, so nothing carries over from one test to the next and they can be run
// singly or in any order.
class TestStickerPack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pack's folder is in the program's folder table, so the start-up
    // sweep of half-made files goes through it, and each pack's own folder is found.
    void folderIsOneOfTheProgramsAndEachPackIsListed()
    {
        QTemporaryDir run;
        QVERIFY(run.isValid());
        const QString packs = ProgramFolders::path(ProgramFolders::Folder::Packs, run.path());
        QCOMPARE(packs, run.path() + QStringLiteral("/cache/My pack"));
        QVERIFY(ProgramFolders::all(run.path()).contains(packs));
        QCOMPARE(StickerPack::folderOf(run.path(), QStringLiteral("猫猫")), packs + QStringLiteral("/猫猫"));

        StickerPack pack;
        pack.name = QStringLiteral("猫猫");
        // No folder is made here beforehand: write is handed a path only and has to succeed with
        // that.
        QVERIFY(pack.write(StickerPack::folderOf(run.path(), pack.name)));
        // A folder whose name starts with a dot sits beside the real pack and must not be listed;
        // the comparison below allows exactly one entry.
        QVERIFY(QDir().mkpath(packs + QStringLiteral("/.hidden")));
        QCOMPARE(StickerPack::folders(run.path()), QStringList{packs + QStringLiteral("/猫猫")});
    }

    // A pack written, read back from disk as a new run would: the same pack,
    // its stickers' files kept in its folder in order, nothing half-made left.
    void survivesARestart()
    {
        QTemporaryDir run;
        QVERIFY(run.isValid());
        const QString folder = StickerPack::folderOf(run.path(), QStringLiteral("我的包"));
        const QString source = run.filePath(QStringLiteral("outside.pelmora"));
        QVERIFY(CompositionFile::write(source, square(Qt::red), true));

        StickerPack pack;
        pack.name = QStringLiteral("我的包");
        pack.author = QStringLiteral("小明");
        // This add takes the path of a composition file outside the pack; the two after it take
        // picture bytes and a suffix. Numbers run separately for each suffix, so the three files
        // become 1.pelmora, 1.png and 2.png.
        QVERIFY(pack.add(folder, source, {QStringLiteral("😀"), QStringLiteral("👍🏽")}));
        QVERIFY(pack.add(folder, TestPictures::filledPng(50, 50, Qt::blue), QStringLiteral(".png")));
        QVERIFY(pack.add(folder, TestPictures::filledPng(60, 30, Qt::green), QStringLiteral(".png"),
                         {QStringLiteral("👨‍👩‍👧")}));
        // The tray is held by file name, not by index. It is taken before the move, so it names
        // the blue 50 x 50 picture, 1.png, and goes on naming it once the order changes.
        pack.tray = pack.stickers.at(1).file;
        // Takes the last sticker to the front: 1.pelmora, 1.png, 2.png becomes 2.png, 1.pelmora,
        // 1.png. The files keep their names; only the order in the list changes.
        QVERIFY(pack.move(2, 0));
        QVERIFY(pack.write(folder));

        const StickerPack::Loaded loaded = StickerPack::read(folder);
        QVERIFY2(loaded.pack.has_value(), qPrintable(loaded.reason));
        QCOMPARE(*loaded.pack, pack);
        QCOMPARE(loaded.pack->stickers.size(), 3);
        QCOMPARE(loaded.pack->stickers.at(0).emoji, QStringList{QStringLiteral("👨‍👩‍👧")});
        QCOMPARE(loaded.pack->stickers.at(1).file, QStringLiteral("1.pelmora"));
        // The composition file is kept byte for byte, not written anew.
        QCOMPARE(readAll(QDir(folder).filePath(loaded.pack->stickers.at(1).file)), readAll(source));
        // Hidden files are listed too, so a leftover staging file with a leading dot would show up
        // and fail the comparison.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(files,
                 (QStringList{QStringLiteral("1.pelmora"), QStringLiteral("1.png"), QStringLiteral("2.png"),
                              QStringLiteral("pack.json")}));

        // Each kept file makes its sticker; the pack's stickers go in in order.
        QString reason;
        const std::optional<PackExport::Input> input = PackExport::input(*loaded.pack, folder, reason);
        QVERIFY2(input.has_value(), qPrintable(reason));
        QCOMPARE(input->stickers.size(), 3);
        // The green 60 x 30 picture comes first because of the move, and the composition with its
        // item at left 100 comes second.
        QCOMPARE(input->stickers.at(0).composition.canvasSize, QSize(60, 30));
        QCOMPARE(input->stickers.at(1).composition.items.size(), 1);
        QCOMPARE(input->stickers.at(1).composition.items.first().left, 100);
        QVERIFY(input->tray.has_value());
        // The tray still resolves to the blue picture, although that sticker is now last in the
        // list.
        QCOMPARE(input->tray->canvasSize, QSize(50, 50));
    }

    // The first remove drops 1.png from the list but leaves its file, because the tray still names
    // it. What was at index 1 slides down to 0, so the second remove takes 2.png, which nothing
    // else uses, and its file goes too. On the empty list both remove and move return false
    // instead of touching an index.
    void removeTakesTheFileAwayButNotTheTray()
    {
        QTemporaryDir run;
        const QString folder = StickerPack::folderOf(run.path(), QStringLiteral("p"));
        StickerPack pack;
        pack.name = QStringLiteral("p");
        QVERIFY(pack.add(folder, TestPictures::filledPng(10, 10, Qt::red), QStringLiteral(".png")));
        QVERIFY(pack.add(folder, TestPictures::filledPng(10, 10, Qt::blue), QStringLiteral(".png")));
        pack.tray = pack.stickers.at(0).file;
        QVERIFY(pack.remove(folder, 0));
        QVERIFY(pack.remove(folder, 0));
        QVERIFY(!pack.remove(folder, 0));
        QVERIFY(pack.stickers.isEmpty());
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("1.png"))));
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("2.png"))));
        QVERIFY(!pack.move(0, 0));
    }

    // The bytes handed to add are a valid PNG in each row, so the refusal has to come from the
    // suffix or the emoji.
    void addRefusesWhatAManifestCouldNotHold_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("emoji");
        QTest::newRow("not a picture") << QStringLiteral(".txt") << QStringList();
        QTest::newRow("four emoji") << QStringLiteral(".png")
                                    << QStringList{QStringLiteral("😀"), QStringLiteral("😁"), QStringLiteral("😂"),
                                                   QStringLiteral("🤣")};
        QTest::newRow("emoji with a space") << QStringLiteral(".png") << QStringList{QStringLiteral("😀 😁")};
        QTest::newRow("empty emoji") << QStringLiteral(".png") << QStringList{QString()};
    }
    void addRefusesWhatAManifestCouldNotHold()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, emoji);
        QTemporaryDir run;
        const QString folder = StickerPack::folderOf(run.path(), QStringLiteral("p"));
        StickerPack pack;
        pack.name = QStringLiteral("p");
        QVERIFY(!pack.add(folder, TestPictures::filledPng(10, 10, Qt::red), suffix, emoji));
        QVERIFY(pack.stickers.isEmpty());
        // A refused add leaves no file behind, hidden ones included. The check also holds if the
        // folder was never made, since listing a missing folder gives nothing.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Rewriting the manifest replaces it whole: never a mix of old and new,
    // and no staging file beside it.
    void rewriteReplacesTheManifestWhole()
    {
        QTemporaryDir run;
        const QString folder = StickerPack::folderOf(run.path(), QStringLiteral("p"));
        StickerPack pack;
        pack.name = QStringLiteral("p");
        // The first manifest is made longer than the second on purpose: writing the short one over
        // it without truncating would leave a tail of the old text, and the comparison with toJson
        // would fail.
        pack.author = QString(100, QLatin1Char('a'));
        QVERIFY(pack.write(folder));
        pack.author = QStringLiteral("b");
        QVERIFY(pack.write(folder));
        QCOMPARE(readAll(QDir(folder).filePath(StickerPack::kManifest)), pack.toJson());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{StickerPack::kManifest});
    }

    void manifestRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        // An opened object with the required keys before the stickers. It ends in a comma, so each
        // row that uses it must add at least one more key and the closing brace.
        const QByteArray head = json("{'format':'pelmora-pack','version':1,'name':'p',");
        // Cut off in the middle of an object, so parsing itself fails.
        QTest::newRow("not json") << QByteArray("{\"format\":");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("another format") << QByteArray(json("{'format':'x','version':1,'name':'p','stickers':[]}"));
        QTest::newRow("newer version") << QByteArray(
            json("{'format':'pelmora-pack','version':2,'name':'p','stickers':[]}"));
        QTest::newRow("version as text") << QByteArray(
            json("{'format':'pelmora-pack','version':'1','name':'p','stickers':[]}"));
        QTest::newRow("unknown key") << head + json("'stickers':[],'extra':1}");
        QTest::newRow("no stickers") << head + json("'author':'a'}");
        QTest::newRow("stickers not a list") << head + json("'stickers':{}}");
        QTest::newRow("name with a slash")
            << QByteArray(json("{'format':'pelmora-pack','version':1,'name':'a/b','stickers':[]}"));
        QTest::newRow("hidden name") << QByteArray(
            json("{'format':'pelmora-pack','version':1,'name':'..','stickers':[]}"));
        QTest::newRow("name a number") << QByteArray(
            json("{'format':'pelmora-pack','version':1,'name':7,'stickers':[]}"));
        // The doubled backslash reaches the JSON as the escape \n, so the text parses and the line
        // end appears only in the decoded author.
        QTest::newRow("author with a line end") << head + json("'author':'a\\nb','stickers':[]}");
        QTest::newRow("file up a folder") << head + json("'stickers':[{'file':'../1.png'}]}");
        QTest::newRow("file by absolute path") << head + json("'stickers':[{'file':'/etc/passwd.png'}]}");
        QTest::newRow("file hidden") << head + json("'stickers':[{'file':'.1.png'}]}");
        QTest::newRow("file not a picture") << head + json("'stickers':[{'file':'1.sh'}]}");
        QTest::newRow("file twice") << head + json("'stickers':[{'file':'1.png'},{'file':'1.png'}]}");
        QTest::newRow("sticker unknown key") << head + json("'stickers':[{'file':'1.png','x':1}]}");
        QTest::newRow("sticker not an object") << head + json("'stickers':['1.png']}");
        QTest::newRow("four emoji") << head + json("'stickers':[{'file':'1.png','emoji':['a','b','c','d']}]}");
        QTest::newRow("emoji a number") << head + json("'stickers':[{'file':'1.png','emoji':[1]}]}");
        QTest::newRow("emoji too long") << head + json("'stickers':[{'file':'1.png','emoji':['aaaaaaaaaaaaaaaaa']}]}");
        QTest::newRow("tray up a folder") << head + json("'tray':'../t.png','stickers':[]}");
        QByteArray many = head + json("'stickers':[");
        // The loop includes its upper bound and so writes kMaxStickers + 1 entries, one too many.
        // They are named 1.png, 2.png and so on, all different, so the rule against a repeated
        // file is not what refuses them. The comma goes before each entry but the first.
        for (int i = 0; i <= StickerPack::kMaxStickers; ++i)
            many += (i ? "," : "") + QByteArray(json("{'file':'")) + QByteArray::number(i + 1) + ".png\"}";
        QTest::newRow("too many stickers") << many + "]}";
        // The author alone is as long as the whole manifest may be, so with the keys around it the
        // text is certainly over the limit.
        QTest::newRow("over the size limit")
            << head + json("'author':'") + QByteArray(StickerPack::kMaxManifestBytes, 'a') + json("','stickers':[]}");
    }
    void manifestRefused()
    {
        // The fetched value is named json and hides the helper of that name within this test.
        QFETCH(QByteArray, json);
        const StickerPack::Loaded fromBytes = StickerPack::fromJson(json);
        QVERIFY(!fromBytes.pack.has_value());
        QVERIFY(!fromBytes.reason.isEmpty());

        // The same bytes go through a file as well, since read must refuse whatever fromJson
        // refuses, and give a reason too.
        QTemporaryDir folder;
        QVERIFY(writeAll(folder.filePath(StickerPack::kManifest), json));
        const StickerPack::Loaded fromDisk = StickerPack::read(folder.path());
        QVERIFY(!fromDisk.pack.has_value());
        QVERIFY(!fromDisk.reason.isEmpty());
    }

    // Shows what may be left out: author, tray and a sticker's emoji. Spaces are allowed inside a
    // pack's name and a file's name. The sticker files do not exist anywhere, and fromJson, which
    // sees only bytes, does not ask for them.
    void manifestAccepted()
    {
        const StickerPack::Loaded loaded =
            StickerPack::fromJson(json("{'format':'pelmora-pack','version':1,'name':'猫 "
                                       "猫','stickers':[{'file':'3.webp','emoji':['🐱']},{'file':'a b.pelmora'}]}"));
        QVERIFY2(loaded.pack.has_value(), qPrintable(loaded.reason));
        QCOMPARE(loaded.pack->name, QStringLiteral("猫 猫"));
        QVERIFY(loaded.pack->author.isEmpty());
        QCOMPARE(loaded.pack->stickers.size(), 2);
        QCOMPARE(loaded.pack->stickers.at(1).file, QStringLiteral("a b.pelmora"));
        QVERIFY(loaded.pack->stickers.at(1).emoji.isEmpty());
    }

    void missingOrOddManifestIsRefused()
    {
        QTemporaryDir folder;
        QVERIFY(!StickerPack::read(folder.path()).pack.has_value());
        // A folder stands where the manifest file belongs, so the name exists but cannot be read
        // as a file. That must end in a refusal with a reason, as a bad manifest does.
        QVERIFY(QDir(folder.path()).mkdir(StickerPack::kManifest));
        const StickerPack::Loaded loaded = StickerPack::read(folder.path());
        QVERIFY(!loaded.pack.has_value());
        QVERIFY(!loaded.reason.isEmpty());
    }

    // A saved picture is a canvas of its own size that it fills.
    void savedPictureBecomesItsOwnCanvas()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("7.png"));
        QVERIFY(writeAll(path, TestPictures::png(TestPictures::halfTransparent(90, 40, Qt::red))));
        QString reason;
        const std::optional<Composition> composition = StickerPack::composition(path, reason);
        QVERIFY2(composition.has_value(), qPrintable(reason));
        QCOMPARE(composition->canvasSize, QSize(90, 40));
        QCOMPARE(composition->area, QRect(0, 0, 90, 40));
        QCOMPARE(composition->items.size(), 1);
        // The item holds the file's own bytes; the picture is not encoded again on the way in.
        QCOMPARE(composition->items.first().bytes, readAll(path));

        // The path keeps its .png name while the content becomes plain text, so the refusal
        // depends on what the file holds and not on its suffix.
        QVERIFY(writeAll(path, QByteArray("not a picture")));
        QVERIFY(!StickerPack::composition(path, reason).has_value());
        QVERIFY(!reason.isEmpty());
    }

    // The platforms' pack rules, before anything is drawn.
    void exportRefusesWhatThePlatformDoesNotTake_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("still");
        QTest::addColumn<int>("moving");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whatsapp 2") << QStringLiteral("whatsapp") << 2 << 0 << false;
        QTest::newRow("whatsapp 3") << QStringLiteral("whatsapp") << 3 << 0 << true;
        QTest::newRow("whatsapp 31") << QStringLiteral("whatsapp") << 31 << 0 << false;
        // Two still and one moving make three, a count that passes when all are of one kind, so
        // here it is the mix that is refused.
        QTest::newRow("whatsapp mixed") << QStringLiteral("whatsapp") << 2 << 1 << false;
        QTest::newRow("whatsapp moving") << QStringLiteral("whatsapp") << 0 << 3 << true;
        QTest::newRow("line mixed") << QStringLiteral("line") << 1 << 1 << false;
        QTest::newRow("signal mixed") << QStringLiteral("signal") << 1 << 1 << true;
        QTest::newRow("signal none") << QStringLiteral("signal") << 0 << 0 << false;
        QTest::newRow("telegram 1") << QStringLiteral("telegram") << 1 << 0 << true;
    }
    void exportRefusesWhatThePlatformDoesNotTake()
    {
        QFETCH(QString, platform);
        QFETCH(int, still);
        QFETCH(int, moving);
        QFETCH(bool, ok);
        PackExport::Input input;
        // Title and author are the same in every row, so only the platform and the stickers decide
        // the outcome.
        input.title = QStringLiteral("t");
        input.author = QStringLiteral("a");
        for (int i = 0; i < still; ++i)
            input.stickers.append({square(Qt::red), QStringLiteral("s"), {}});
        // A moving sticker is the same square with a spin set on its one item.
        Composition turning = square(Qt::blue);
        turning.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
        for (int i = 0; i < moving; ++i)
            input.stickers.append({turning, QStringLiteral("m"), {}});
        // The result of rules is used directly, so each platform name in the table must be one
        // that it knows.
        const PackExport::Result result = PackExport::build(input, PackExport::rules(platform)->platform);
        QCOMPARE(result.ok(), ok);
        if (!ok) {
            // A refusal is complete: no files and no report rows, not a part of the pack.
            QVERIFY(result.files.isEmpty());
            QVERIFY(result.rows.isEmpty());
        } else {
            // There may be more rows than stickers, but the stickers' own come first and in input
            // order. Stills were appended before moving ones, so with one of each, as in "signal
            // mixed", row 1 is the moving one.
            QCOMPARE(result.rows.size() >= still + moving, true);
            // A moving sticker goes in as the platform's moving sticker, and its row says so.
            for (qsizetype i = still; i < still + moving; ++i)
                QVERIFY(result.rows.at(i).change.contains(QStringLiteral("动图")));
        }
    }
};

// Supplies main, which sets up the Qt application and runs the private slots as tests. The moc
// file is included after it because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TestStickerPack)
#include "test_sticker_pack.moc"
