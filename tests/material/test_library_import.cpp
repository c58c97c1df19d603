#include "material/library_import.h"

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

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    return writer.write(image) ? bytes : QByteArray();
}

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
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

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

    void copiesAsPngKeepingPngsExactlyAndConvertingTheRest()
    {
        QTemporaryDir sources;
        QTemporaryDir library;
        const QByteArray png = TestPictures::png(TestPictures::halfTransparent(6, 4, Qt::red));
        const QString pngPath = writeFile(sources.filePath(QStringLiteral("half.png")), png);
        const QString webpPath = writeFile(sources.filePath(QStringLiteral("see-through.webp")),
                                           encoded(TestPictures::halfTransparent(6, 4, Qt::blue), "webp"));
        const QString jpegPath = writeFile(sources.filePath(QStringLiteral("photo.jpg")),
                                           encoded(TestPictures::filled(8, 8, Qt::white), "jpeg"));
        const QString folder = library.filePath(QStringLiteral("cat/have face"));  // made when missing

        std::unique_ptr<QMimeData> data(filesData({pngPath, webpPath, jpegPath}));
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *data);
        QCOMPARE(outcome.notWritten, 0);
        QCOMPARE(outcome.added,
                 (QList<QString>{folder + QStringLiteral("/half.png"), folder + QStringLiteral("/see-through.png"),
                                 folder + QStringLiteral("/photo.png")}));
        QCOMPARE(readFile(outcome.added.at(0)), png);
        for (const QString &path : outcome.added) {
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
        }
        const QImage webp(outcome.added.at(1));
        QCOMPARE(webp.pixelColor(0, 0).alpha(), 0);  // transparency kept
        QCOMPARE(webp.pixelColor(5, 3), QColor(Qt::blue));
        QCOMPARE(QImage(outcome.added.at(2)).size(), QSize(8, 8));
        QCOMPARE(entries(folder).size(), 3);  // nothing staged is left
    }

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
        QCOMPARE(QImage(outcome.added.at(0)).pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(QImage(outcome.added.at(1)).pixelColor(1, 1), QColor(Qt::red));
    }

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
    }
    void categoryNames()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        QTemporaryDir cache;
        const QString root = cache.filePath(QStringLiteral("body"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/old")));
        writeFile(root + QStringLiteral("/file"), "x");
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

    void aMissingRootIsMadeWithTheCategory()
    {
        QTemporaryDir cache;
        const QString root = cache.filePath(QStringLiteral("face"));
        QVERIFY(LibraryImport::createCategory(root, QStringLiteral("新分类")));
        QVERIFY(QFileInfo(root + QStringLiteral("/新分类")).isDir());
    }

    void writableFolders()
    {
        QTemporaryDir cache;
        QVERIFY(LibraryImport::folderWritable(cache.path()));
        QVERIFY(!LibraryImport::folderWritable(cache.filePath(QStringLiteral("missing"))));
        writeFile(cache.filePath(QStringLiteral("file")), "x");
        QVERIFY(!LibraryImport::folderWritable(cache.filePath(QStringLiteral("file"))));
    }
};

QTEST_GUILESS_MAIN(TestLibraryImport)
#include "test_library_import.moc"
