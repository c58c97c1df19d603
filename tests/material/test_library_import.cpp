// SPDX-License-Identifier: GPL-3.0-or-later
#include "material/library_import.h"

#include "support/test_animations.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Creates the parent folders first, so a test can name a nested path such as "sub/cat.png" without
// preparing it. The path comes back whatever happened, which lets the call stand inside another
// expression.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A missing or unopenable file gives an empty array, so comparing the result with known, non-empty
// bytes also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes in memory through a QBuffer that writes straight into bytes, so the array is complete as
// soon as write() returns. A format Qt cannot write gives an empty array;
// keepsGifAndWebpAsTheyAre() checks for that before it uses the bytes.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    return writer.write(image) ? bytes : QByteArray();
}

// The caller owns the result. The URLs keep the order of the paths and a path given twice becomes
// two URLs, which matters because the tests match outcomes to files by position.
QMimeData *filesData(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Everything in a folder, hidden entries included.
QStringList entries(const QString &folder)
{
    // Hidden is what reveals a temporary file with a leading dot, and System adds entries such as
    // dangling links, so a count of this list also shows what an import left behind. Sorting by
    // name lets it be compared directly with an expected list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

// Exercises LibraryImport on real files, without a window. The import tests write source files,
// wrap their paths as dropped URLs, call addPictures() and compare both the Outcome and the
// folder's full listing, so that a stray file is noticed as well as a wrong report. The others
// check copy names, category creation and the writability check. Tests that touch the disk make
// their own temporary folders, so they do not depend on the order they run in.
class TestLibraryImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyNames_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 1 << QStringLiteral("猫猫.png");
        QTest::newRow("second") << 2 << QStringLiteral("猫猫 (2).png");
        QTest::newRow("tenth") << 10 << QStringLiteral("猫猫 (10).png");
    }
    void copyNames()
    {
        QFETCH(int, attempt);
        QFETCH(QString, name);
        QCOMPARE(LibraryImport::copyName(QStringLiteral("猫猫"), attempt), name);
    }

    // Numbered names of a long base are cut back, a whole character at a time,
    // to the longest base that fits in 255 bytes.
    void longNamesAreShortenedToFit_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("attempt");
        const QString ascii(250, QLatin1Char('a'));               // "a...a.png" is 254 bytes
        const QString chinese = QString(83, QChar(0x732B)) + QLatin1Char('x');  // 250 bytes
        QString emoji;
        for (int i = 0; i < 62; ++i)
            emoji += QStringLiteral("\U0001F431");  // four bytes, two UTF-16 units each: 248 bytes
        emoji += QStringLiteral("abc");
        QTest::newRow("ascii, first") << ascii << 1;
        // The tail " (2).png" takes 8 bytes, so 250 letters would make 258 and the base is cut to
        // 247. For the hundredth the tail is 10 bytes and 245 letters stay.
        QTest::newRow("ascii, second") << ascii << 2;
        QTest::newRow("ascii, hundredth") << ascii << 100;
        // Three bytes a character: the second copy has 247 bytes for the base, which holds 82
        // characters (246) and leaves one byte unused. The twelfth has a 9-byte tail, so the same
        // 82 characters fill the 255 bytes exactly.
        QTest::newRow("chinese, second") << chinese << 2;
        QTest::newRow("chinese, twelfth") << chinese << 12;
        // 247 bytes hold 61 of the four-byte emoji (244); a 62nd would need 248. The thousandth
        // copy has an 11-byte tail, with which 61 emoji come to exactly 255 bytes.
        QTest::newRow("emoji, second") << emoji << 2;
        QTest::newRow("emoji, thousandth") << emoji << 1000;
    }
    // Takes the name apart instead of comparing it with a fixed text: what is left without the
    // expected tail must be a prefix of the base, the whole must fit, and the prefix must be the
    // longest that does.
    void longNamesAreShortenedToFit()
    {
        QFETCH(QString, base);
        QFETCH(int, attempt);
        const QString name = LibraryImport::copyName(base, attempt);
        const QString tail = attempt == 1 ? QStringLiteral(".png") : QStringLiteral(" (%1).png").arg(attempt);
        QVERIFY(name.endsWith(tail));
        const QString kept = name.chopped(tail.size());
        QVERIFY(base.startsWith(kept));
        QVERIFY(name.toUtf8().size() <= LibraryImport::kMaxNameBytes);
        // Encoding a lone surrogate puts a replacement character in its place, so a name cut
        // inside an emoji would not survive the round trip.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);  // no half character
        if (kept.size() < base.size()) {
            // One more character of the base would not fit.
            const qsizetype next = base.at(kept.size()).isHighSurrogate() ? 2 : 1;
            QVERIFY((kept + base.mid(kept.size(), next) + tail).toUtf8().size() > LibraryImport::kMaxNameBytes);
        }
    }

    // A file whose name is as long as names go, dropped twice: the second copy
    // gets a shortened numbered name.
    void theLongestNameCanBeAddedTwice()
    {
        QTemporaryDir sources;
        QTemporaryDir library;
        const QString name = QString(250, QLatin1Char('n')) + QStringLiteral(".png");
        QCOMPARE(name.toUtf8().size(), 254);
        const QString source = writeFile(sources.filePath(name), TestPictures::filledPng(2, 2, Qt::red));
        std::unique_ptr<QMimeData> data(filesData({source}));
        const LibraryImport::Outcome first = LibraryImport::addPictures(library.path(), *data);
        const LibraryImport::Outcome second = LibraryImport::addPictures(library.path(), *data);
        QCOMPARE(first.notWritten + second.notWritten, 0);
        QCOMPARE(first.added, QList<QString>{library.filePath(name)});
        QCOMPARE(second.added.size(), 1);
        // With the number added, 250 letters would need 258 bytes. The base loses three of them:
        // 247 + 8 is exactly 255.
        QVERIFY(second.added.at(0).endsWith(QStringLiteral(" (2).png")));
        QCOMPARE(readFile(second.added.at(0)), readFile(source));
        QCOMPARE(entries(library.path()).size(), 2);
    }

    // One drop mixes the formats: the PNG must come out byte for byte, while the BMP and the JPEG
    // are written again as PNG under their old base names. Results are read by position, so
    // added.at(1) is the BMP and added.at(2) the JPEG.
    void copiesAsPngKeepingPngsExactlyAndConvertingTheRest()
    {
        QTemporaryDir sources;
        QTemporaryDir library;
        const QByteArray png = TestPictures::png(TestPictures::halfTransparent(6, 4, Qt::red));
        const QString pngPath = writeFile(sources.filePath(QStringLiteral("half.png")), png);
        const QString bmpPath = writeFile(sources.filePath(QStringLiteral("plain.bmp")),
                                          encoded(TestPictures::filled(6, 4, Qt::blue), "bmp"));
        const QString jpegPath = writeFile(sources.filePath(QStringLiteral("photo.jpg")),
                                           encoded(TestPictures::filled(8, 8, Qt::white), "jpeg"));
        const QString folder = library.filePath(QStringLiteral("cat/have face"));  // made when missing

        std::unique_ptr<QMimeData> data(filesData({pngPath, bmpPath, jpegPath}));
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *data);
        QCOMPARE(outcome.notWritten, 0);
        QCOMPARE(outcome.added,
                 (QList<QString>{folder + QStringLiteral("/half.png"), folder + QStringLiteral("/plain.png"),
                                 folder + QStringLiteral("/photo.png")}));
        QCOMPARE(readFile(outcome.added.at(0)), png);
        // The reader looks at the contents, so BMP or JPEG bytes merely stored under a .png name
        // would not report "png".
        for (const QString &path : outcome.added) {
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
        }
        const QImage bmp(outcome.added.at(1));
        QCOMPARE(bmp.size(), QSize(6, 4));
        // (5, 3) is the last pixel of a 6 by 4 picture, so a shifted or cropped conversion would
        // show. The JPEG is compared by size alone, as a lossy format need not give back exact
        // colours.
        QCOMPARE(bmp.pixelColor(5, 3), QColor(Qt::blue));
        QCOMPARE(QImage(outcome.added.at(2)).size(), QSize(8, 8));
        QCOMPARE(entries(folder).size(), 3);  // nothing staged is left
    }

    // GIF and WebP, moving or still, go in byte for byte under their own
    // suffix (so an animation goes on moving when picked); an APNG is a PNG
    // and is kept as one.
    void keepsGifAndWebpAsTheyAre_data()
    {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("storedName");
        const QList<QColor> frames{Qt::red, Qt::green, Qt::blue};
        QTest::newRow("animated gif") << QStringLiteral("dance.gif") << TestAnimations::gif(QSize(12, 8), frames)
                                      << QStringLiteral("dance.gif");
        QTest::newRow("still gif") << QStringLiteral("dot.gif") << TestAnimations::still(QSize(5, 5), Qt::red, "gif")
                                   << QStringLiteral("dot.gif");
        QTest::newRow("animated webp") << QStringLiteral("wave.webp") << TestAnimations::webp(QSize(12, 8), frames)
                                       << QStringLiteral("wave.webp");
        QTest::newRow("still webp") << QStringLiteral("see-through.webp")
                                    << encoded(TestPictures::halfTransparent(6, 4, Qt::blue), "webp")
                                    << QStringLiteral("see-through.webp");
        // The stored suffix follows the contents: GIF bytes named odd.png are filed as odd.gif.
        QTest::newRow("gif named otherwise") << QStringLiteral("odd.png") << TestAnimations::gif(QSize(4, 4), frames)
                                             << QStringLiteral("odd.gif");
        QTest::newRow("apng") << QStringLiteral("blink.png") << TestAnimations::apng(QSize(12, 8), frames)
                              << QStringLiteral("blink.png");
    }
    void keepsGifAndWebpAsTheyAre()
    {
        QFETCH(QString, sourceName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, storedName);
        // Empty bytes can mean that Qt has no writer for the format here; stopping now keeps that
        // apart from an import that went wrong.
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir sources;
        QTemporaryDir library;
        const QString source = writeFile(sources.filePath(sourceName), bytes);
        std::unique_ptr<QMimeData> data(filesData({source, source}));
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(library.path(), *data);
        QCOMPARE(outcome.notWritten, 0);
        const QFileInfo stored(storedName);
        const QString second = stored.completeBaseName() + QStringLiteral(" (2).") + stored.suffix();
        QCOMPARE(outcome.added, (QList<QString>{library.filePath(storedName), library.filePath(second)}));
        for (const QString &path : outcome.added)
            QCOMPARE(readFile(path), bytes);
        QCOMPARE(entries(library.path()).size(), 2);
    }

    // The limits of every picture hold for each frame of an animation; one
    // refused is reported and leaves nothing behind.
    void refusesBrokenOrOversizeAnimations_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("refusal");
        const QList<QColor> frames{Qt::red, Qt::green, Qt::blue};
        QTest::newRow("apng, a frame broken")
            << QStringLiteral("a.png") << TestAnimations::apng(QSize(12, 8), frames, 2)
            << int(OwnPicture::Refusal::Unreadable);
        const QByteArray gif = TestAnimations::gif(QSize(12, 8), frames);
        QTest::newRow("gif cut off") << QStringLiteral("b.gif") << gif.left(gif.size() - 4)
                                     << int(OwnPicture::Refusal::Incomplete);
        const QByteArray webp = TestAnimations::webp(QSize(12, 8), frames);
        QTest::newRow("webp cut off") << QStringLiteral("c.webp") << webp.left(webp.size() - 12)
                                      << int(OwnPicture::Refusal::Incomplete);
        // QByteArray shares its data until it is written to, so changing wide leaves gif as it was
        // for the last row. A GIF holds its screen width in bytes 6 and 7, low byte first.
        QByteArray wide = gif;
        wide[6] = char(0x01);  // a screen 16,385 wide (0x4001) for the same frames
        wide[7] = char(0x40);
        QTest::newRow("gif wider than the limit") << QStringLiteral("d.gif") << wide
                                                  << int(OwnPicture::Refusal::TooLarge);
        QTest::newRow("words named gif") << QStringLiteral("e.gif") << QByteArray("no picture at all")
                                         << int(OwnPicture::Refusal::NotAPicture);
        // The first 13 bytes are the signature (6) and the screen descriptor (7): enough to be
        // recognised as a GIF but without a frame, hence Incomplete and not NotAPicture.
        QTest::newRow("a gif header alone") << QStringLiteral("f.gif") << gif.left(13)
                                            << int(OwnPicture::Refusal::Incomplete);
    }
    // The bad file is dropped before the good one, so the test also shows that a refusal does not
    // stop what follows. pictures has an entry for the refused file too, in drop order, while
    // added holds stored paths.
    void refusesBrokenOrOversizeAnimations()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, refusal);
        QTemporaryDir sources;
        QTemporaryDir library;
        const QString good = writeFile(sources.filePath(QStringLiteral("good.gif")),
                                       TestAnimations::gif(QSize(4, 4), {Qt::red, Qt::blue}));
        const QString bad = writeFile(sources.filePath(name), bytes);
        std::unique_ptr<QMimeData> data(filesData({bad, good}));
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(library.path(), *data);
        QCOMPARE(outcome.pictures.size(), 2);
        QCOMPARE(int(outcome.pictures.at(0).refusal), refusal);
        QCOMPARE(outcome.added, QList<QString>{library.filePath(QStringLiteral("good.gif"))});
        QCOMPARE(entries(library.path()), QStringList{QStringLiteral("good.gif")});
    }

    // Two names are taken before the drop, cat.png by a file and "cat (2).png" by a folder, so the
    // first source goes on to 3 and the second to 4.
    void takenNamesGetANumberAndNothingIsReplaced()
    {
        QTemporaryDir sources;
        QTemporaryDir library;
        const QString folder = library.path();
        writeFile(folder + QStringLiteral("/cat.png"), "mine");
        QVERIFY(QDir(folder).mkdir(QStringLiteral("cat (2).png")));
        const QString cat = writeFile(sources.filePath(QStringLiteral("cat.bmp")),
                                      encoded(TestPictures::filled(3, 3, Qt::green), "bmp"));
        const QString otherCat =
            writeFile(sources.filePath(QStringLiteral("sub/cat.png")), TestPictures::filledPng(2, 2, Qt::red));

        std::unique_ptr<QMimeData> data(filesData({cat, otherCat}));
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *data);
        QCOMPARE(outcome.added,
                 (QList<QString>{folder + QStringLiteral("/cat (3).png"), folder + QStringLiteral("/cat (4).png")}));
        QCOMPARE(readFile(folder + QStringLiteral("/cat.png")), QByteArray("mine"));
        // The colours tell which source got which number: green is the BMP, dropped first, and red
        // the PNG.
        QCOMPARE(QImage(outcome.added.at(0)).pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(QImage(outcome.added.at(1)).pixelColor(1, 1), QColor(Qt::red));
    }

    // The good picture stands between two bad ones, so it must neither be stopped by the first
    // refusal nor undone by the second.
    void refusedFilesAreReportedAndTheOthersStillGoIn()
    {
        QTemporaryDir sources;
        QTemporaryDir library;
        const QString text = writeFile(sources.filePath(QStringLiteral("notes.png")), "words");
        const QString good = writeFile(sources.filePath(QStringLiteral("good.png")), TestPictures::filledPng(2, 2, Qt::red));
        const QString wide =
            writeFile(sources.filePath(QStringLiteral("wide.png")), TestPictures::filledPng(16385, 1, Qt::red));

        std::unique_ptr<QMimeData> data(filesData({text, good, wide}));
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(library.path(), *data);
        QCOMPARE(outcome.added, QList<QString>{library.filePath(QStringLiteral("good.png"))});
        QCOMPARE(outcome.pictures.size(), 3);
        QCOMPARE(outcome.pictures.at(0).refusal, OwnPicture::Refusal::NotAPicture);
        QCOMPARE(outcome.pictures.at(2).refusal, OwnPicture::Refusal::TooLarge);
        QCOMPARE(entries(library.path()), QStringList{QStringLiteral("good.png")});
    }

    // No folder can be made below a regular file, so there is no destination. The picture itself
    // is readable, and the failure is counted in notWritten.
    void aFolderThatCannotBeMadeTakesNothing()
    {
        QTemporaryDir sources;
        QTemporaryDir library;
        const QString good = writeFile(sources.filePath(QStringLiteral("good.png")), TestPictures::filledPng(2, 2, Qt::red));
        // A file stands where the category folder would go.
        writeFile(library.filePath(QStringLiteral("blocked")), "x");
        std::unique_ptr<QMimeData> data(filesData({good}));
        const LibraryImport::Outcome outcome =
            LibraryImport::addPictures(library.filePath(QStringLiteral("blocked/no face")), *data);
        QVERIFY(outcome.added.isEmpty());
        QCOMPARE(outcome.notWritten, 1);
        QCOMPARE(readFile(library.filePath(QStringLiteral("blocked"))), QByteArray("x"));
    }

    void categoryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("problem");
        QTest::newRow("fine") << QStringLiteral("我的表情") << int(LibraryImport::NameProblem::None);
        QTest::newRow("with spaces inside") << QStringLiteral("my cats") << int(LibraryImport::NameProblem::None);
        QTest::newRow("empty") << QString() << int(LibraryImport::NameProblem::Empty);
        QTest::newRow("only blanks") << QStringLiteral("   ") << int(LibraryImport::NameProblem::Empty);
        QTest::newRow("slash") << QStringLiteral("a/b") << int(LibraryImport::NameProblem::Separator);
        QTest::newRow("backslash") << QStringLiteral("a\\b") << int(LibraryImport::NameProblem::Separator);
        QTest::newRow("dot") << QStringLiteral(".hidden") << int(LibraryImport::NameProblem::LeadingDot);
        QTest::newRow("dot dot") << QStringLiteral("..") << int(LibraryImport::NameProblem::LeadingDot);
        QTest::newRow("existing category") << QStringLiteral("old") << int(LibraryImport::NameProblem::Exists);
        QTest::newRow("existing file") << QStringLiteral("file") << int(LibraryImport::NameProblem::Exists);
        const int control = int(LibraryImport::NameProblem::ControlCharacter);
        QTest::newRow("newline") << QStringLiteral("two\nlines") << control;
        QTest::newRow("carriage return") << QStringLiteral("cats\r") << control;
        QTest::newRow("tab") << QStringLiteral("a\tb") << control;
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << control;
        QTest::newRow("escape") << QStringLiteral("a\x1b[31mred") << control;
        QTest::newRow("unit separator") << QString(QStringLiteral("a") + QChar(0x1F)) << control;
        QTest::newRow("DEL") << QString(QStringLiteral("a") + QChar(0x7F)) << control;
        QTest::newRow("next line (C1)") << QString(QStringLiteral("a") + QChar(0x85) + QStringLiteral("b")) << control;
        QTest::newRow("line separator") << QString(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b")) << control;
        // After U+202E the text is displayed from right to left, so this name would look like
        // "catexe.png" although it ends in ".exe".
        QTest::newRow("right-to-left override")
            << QString(QStringLiteral("cat") + QChar(0x202E) + QStringLiteral("gnp.exe")) << control;
        QTest::newRow("isolate") << QString(QChar(0x2066) + QStringLiteral("cat")) << control;
        // The zero-width joiner is invisible too, but it binds several emoji into one, so a rule
        // against all invisible characters would be too strict.
        QTest::newRow("emoji with a joiner is fine")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << int(LibraryImport::NameProblem::None);
    }
    // Puts the same name to checkCategoryName() and createCategory(), so the two cannot drift
    // apart: both must give the row's problem, and a folder must appear exactly when there is
    // none.
    void categoryNames()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        QTemporaryDir cache;
        const QString root = cache.filePath(QStringLiteral("body"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/old")));
        writeFile(root + QStringLiteral("/file"), "x");
        // Taken before the calls, so that a refused name can be shown to have changed nothing; for
        // "a/b" that means no folder "a" either.
        const QStringList before = entries(root);

        QCOMPARE(int(LibraryImport::checkCategoryName(root, name)), problem);
        LibraryImport::NameProblem found = LibraryImport::NameProblem::None;
        const bool made = LibraryImport::createCategory(root, name, &found);
        QCOMPARE(int(found), problem);
        QCOMPARE(made, problem == int(LibraryImport::NameProblem::None));
        if (made) {
            QVERIFY(QFileInfo(root + QLatin1Char('/') + name).isDir());
            QCOMPARE(LibraryImport::problemText(found, name), QString());
        } else {
            QCOMPARE(entries(root), before);
            QVERIFY(!LibraryImport::problemText(found, name).isEmpty());
        }
    }

    // The root does not exist when createCategory() is called, so both levels have to be made. The
    // problem pointer is left out, which shows that it is optional.
    void aMissingRootIsMadeWithTheCategory()
    {
        QTemporaryDir cache;
        const QString root = cache.filePath(QStringLiteral("face"));
        QVERIFY(LibraryImport::createCategory(root, QStringLiteral("新分类")));
        QVERIFY(QFileInfo(root + QStringLiteral("/新分类")).isDir());
    }

    // A missing path and a regular file both count as not writable, so callers need no separate
    // check for those two cases.
    void writableFolders()
    {
        QTemporaryDir cache;
        QVERIFY(LibraryImport::folderWritable(cache.path()));
        QVERIFY(!LibraryImport::folderWritable(cache.filePath(QStringLiteral("missing"))));
        writeFile(cache.filePath(QStringLiteral("file")), "x");
        QVERIFY(!LibraryImport::folderWritable(cache.filePath(QStringLiteral("file"))));
    }
};

// Runs with a QCoreApplication and needs no display; QImage and the image readers and writers work
// without a GUI application.
QTEST_GUILESS_MAIN(TestLibraryImport)
#include "test_library_import.moc"
