// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a picture comes in (the material list's thumbnails, the user's own
// pictures by paste or drop, a drop on a list into the library, the canvas and
// every sticker, a composition file and `pelmora render`) shows a valid
// PngSuite picture as the reference decoder does, refuses a corrupt one with
// a reason, and stands a photo upright as its EXIF orientation says.
#include "document/composition.h"
#include "document/composition_file.h"
#include "export/save_and_copy.h"
#include "material/library_import.h"
#include "material/thumbnail_cache.h"
#include "runtime/own_picture.h"
#include "support/reference_decode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

constexpr int kLeft = 40;
constexpr int kTop = 30;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fixture(const QString &name)
{
    return QStringLiteral(PELMORA_FIXTURES_DIR "/pictures/") + name;
}

// A composition holding the picture alone, unzoomed and unturned, as a pick places it.
Composition holding(const QByteArray &bytes)
{
    Composition composition;
    Composition::Item item;
    item.id = 11;
    item.kind = Composition::ItemKind::Picture;
    item.bytes = bytes;
    item.picture = Composition::decodePicture(bytes);
    item.left = kLeft;
    item.top = kTop;
    composition.items = {item};
    return composition;
}

// Where the sticker of `holding` shows the picture: the area's corner is at (-1, -1) on the canvas.
QImage placedPart(const QImage &sticker, const QSize &size)
{
    return sticker.copy(QRect(QPoint(kLeft - 1, kTop - 1), size));
}

// The three sizes a thumbnail is asked for: the list's cell smaller than the
// picture, larger than it, and a cell the picture is stretched to.
struct Box
{
    QSize box;
    bool stretch;
};

QList<Box> boxesFor(const QSize &own)
{
    return {{(own / 2).expandedTo(QSize(1, 1)), false}, {own * 3, false}, {QSize(50, 30), true}};
}

std::unique_ptr<QMimeData> filesOffered(const QString &path)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

std::unique_ptr<QMimeData> bytesOffered(const QByteArray &bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/png"), bytes);
    return data;
}

QString differenceText(const char *what, int difference)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what)).arg(difference);
}

}  // namespace

class TestPicturePaths : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs `pelmora render ARGS` as a user would, without a display, in a home of its own.
    int render(const QStringList &arguments, QByteArray *errors)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(PELMORA_EXE), QStringList{QStringLiteral("render")} + arguments);
        if (!process.waitForFinished(-1))
            return -1;
        *errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home")))); }

    void validPicturesLookAsTheReferenceOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList own{
            fixture(QStringLiteral("palette1bit_red_200x200.png")), fixture(QStringLiteral("palette2bit_200x160.png")),
            fixture(QStringLiteral("palette4bit_120x90.png")), fixture(QStringLiteral("grey1bit_160x120.png"))};
        for (const QString &path : ReferenceDecode::pngSuite(false) + own)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    void validPicturesLookAsTheReferenceOnEveryPath()
    {
        QFETCH(QString, path);
        const QImage reference = ReferenceDecode::picture(path);
        QVERIFY2(!reference.isNull(), "convert reads it");
        const QByteArray bytes = fileBytes(path);

        // The material list, smaller and larger than the picture.
        for (const Box &box : boxesFor(reference.size())) {
            const QImage thumbnail = ThumbnailCache::decode(path, box.box, box.stretch);
            QVERIFY(!thumbnail.isNull());
            const int difference =
                ReferenceDecode::largestDifference(thumbnail, ReferenceDecode::scaled(reference, thumbnail.size()));
            QVERIFY2(difference >= 0 && difference <= 3,
                     qPrintable(QStringLiteral("thumbnail in %1 x %2: %3")
                                    .arg(box.box.width())
                                    .arg(box.box.height())
                                    .arg(difference)));
        }

        // Pasted or dropped on the canvas: fitted to the placement's size.
        const std::unique_ptr<QMimeData> pasted = bytesOffered(bytes);
        const QList<OwnPicture> own = OwnPicture::fromMimeData(*pasted, QSize(260, 260));
        QCOMPARE(own.size(), 1);
        QVERIFY(own.first().accepted());
        int difference = ReferenceDecode::largestDifference(
            own.first().picture, ReferenceDecode::scaled(reference, own.first().picture.size()));
        QVERIFY2(difference >= 0 && difference <= 3, qPrintable(differenceText("pasted", difference)));

        // The canvas's own decode, and the sticker drawn on white.
        const Composition composition = holding(bytes);
        difference = ReferenceDecode::largestDifference(composition.items.first().picture.image(), reference);
        QVERIFY2(difference >= 0 && difference <= 2, qPrintable(differenceText("canvas", difference)));
        const QImage sticker = SaveAndCopy::picture(composition);
        difference = ReferenceDecode::largestDifference(placedPart(sticker, reference.size()),
                                                        ReferenceDecode::flattened(reference, Qt::white), Qt::white);
        QVERIFY2(difference >= 0 && difference <= 2, qPrintable(differenceText("sticker", difference)));

        // Saved in a composition file and read back, the picture decoded when first drawn.
        const CompositionFile::Loaded loaded =
            CompositionFile::fromBytes(CompositionFile::toBytes(composition), QStringLiteral("a.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QCOMPARE(loaded.composition.items.first().bytes, bytes);
        difference =
            ReferenceDecode::largestDifference(placedPart(SaveAndCopy::picture(loaded.composition), reference.size()),
                                               ReferenceDecode::flattened(reference, Qt::white), Qt::white);
        QVERIFY2(difference >= 0 && difference <= 2, qPrintable(differenceText("read back", difference)));

        // Dropped on a list: the library keeps the PNG's own bytes, and lists it as the reference shows it.
        const QString folder = m_dir.filePath(QStringLiteral("library/") + QFileInfo(path).completeBaseName());
        const std::unique_ptr<QMimeData> dropped = filesOffered(path);
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *dropped);
        QCOMPARE(outcome.added.size(), 1);
        QCOMPARE(fileBytes(outcome.added.first()), bytes);
        const QImage listed = ThumbnailCache::decode(outcome.added.first(), reference.size(), false);
        difference = ReferenceDecode::largestDifference(listed, reference);
        QVERIFY2(difference >= 0 && difference <= 2, qPrintable(differenceText("library", difference)));
    }

    void corruptPicturesAreRefusedOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &path : ReferenceDecode::pngSuite(true))
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    void corruptPicturesAreRefusedOnEveryPath()
    {
        QFETCH(QString, path);
        const QString name = QFileInfo(path).fileName();
        const QByteArray bytes = fileBytes(path);
        QVERIFY(!bytes.isEmpty());

        // Pasted as bytes, or dropped on the canvas as a file: refused, and the toast says which and why.
        const std::unique_ptr<QMimeData> pasted = bytesOffered(bytes);
        const QList<OwnPicture> fromPaste = OwnPicture::fromMimeData(*pasted, QSize(260, 260));
        QCOMPARE(fromPaste.size(), 1);
        QVERIFY(!fromPaste.first().accepted());
        QVERIFY(!OwnPicture::refusalsMessage(QStringLiteral("headline"), fromPaste).isEmpty());
        const std::unique_ptr<QMimeData> dropped = filesOffered(path);
        const QList<OwnPicture> fromDrop = OwnPicture::fromMimeData(*dropped, QSize(260, 260));
        QCOMPARE(fromDrop.size(), 1);
        QVERIFY(!fromDrop.first().accepted());
        QVERIFY2(fromDrop.first().refusalText().contains(name.left(4)), qPrintable(fromDrop.first().refusalText()));

        // Dropped on a list: nothing is added, and the refusal is told.
        const QString folder = m_dir.filePath(QStringLiteral("refused/") + QFileInfo(path).completeBaseName());
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *dropped);
        QVERIFY(outcome.added.isEmpty());
        QCOMPARE(outcome.pictures.size(), 1);
        QVERIFY(!outcome.pictures.first().accepted());
        QVERIFY(!OwnPicture::refusalsMessage(QStringLiteral("headline"), outcome.pictures).isEmpty());
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

        // Already in the library: its cell stays empty, however it is drawn.
        for (const Box &box : boxesFor(QSize(32, 32)))
            QVERIFY(ThumbnailCache::decode(path, box.box, box.stretch).isNull());

        // In a composition file: the file is refused with a reason, and so is `pelmora render` of it.
        const Composition composition = holding(bytes);
        const QString input = m_dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pelmora"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(CompositionFile::toBytes(composition));
        file.close();
        const CompositionFile::Loaded loaded = CompositionFile::read(input);
        QVERIFY(!loaded.ok());
        QVERIFY(!loaded.reason.isEmpty());
        QByteArray errors;
        const QString output = m_dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".png"));
        QCOMPARE(render({input, QStringLiteral("-o"), output}, &errors), 3);
        QVERIFY2(errors.contains("pelmora render"), errors.constData());
        QVERIFY(!QFileInfo::exists(output));
    }

    // A portrait photo stored turned (or mirrored) with its EXIF orientation
    // stands upright wherever it comes in, and keeps its own bytes.
    void orientedPicturesStandUprightOnEveryPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tolerance");
        for (int orientation = 2; orientation <= 8; ++orientation)
            QTest::addRow("jpeg, %d", orientation) << QStringLiteral("oriented%1_24x48.jpg").arg(orientation) << 24;
        QTest::newRow("png eXIf, 6") << "oriented6_24x48.png" << 0;
        QTest::newRow("webp EXIF, 6") << "oriented6_24x48.webp" << 0;
    }

    void orientedPicturesStandUprightOnEveryPath()
    {
        QFETCH(QString, name);
        QFETCH(int, tolerance);
        const QString path = fixture(name);
        const QByteArray bytes = fileBytes(path);
        // Upright: red above, blue below, a green square top left.
        // Scaled pictures blur a little at the edges; a sticker saved as JPEG more (`slack`).
        const auto upright = [tolerance](const QImage &picture, const QString &where, int slack = 8) {
            const auto near = [&](int x, int y, QColor colour) {
                const QRgb pixel = picture.pixel(x * picture.width() / 24, y * picture.height() / 48);
                return std::abs(qRed(pixel) - colour.red()) <= tolerance + slack
                    && std::abs(qGreen(pixel) - colour.green()) <= tolerance + slack
                    && std::abs(qBlue(pixel) - colour.blue()) <= tolerance + slack;
            };
            const bool ok = picture.width() * 2 == picture.height() && near(2, 2, Qt::green) && near(21, 4, Qt::red)
                && near(3, 16, Qt::red) && near(3, 44, Qt::blue) && near(20, 44, Qt::blue);
            if (!ok)
                qWarning("%s: %d x %d", qPrintable(where), picture.width(), picture.height());
            return ok;
        };

        // The list, smaller and larger than the picture.
        QVERIFY(upright(ThumbnailCache::decode(path, QSize(12, 12), false), QStringLiteral("small thumbnail")));
        QVERIFY(upright(ThumbnailCache::decode(path, QSize(96, 96), false), QStringLiteral("large thumbnail")));

        // Dropped on the canvas: the fitted size follows the turned picture.
        const std::unique_ptr<QMimeData> dropped = filesOffered(path);
        const QList<OwnPicture> own = OwnPicture::fromMimeData(*dropped, QSize(20, 20));
        QCOMPARE(own.size(), 1);
        QVERIFY(own.first().accepted());
        QCOMPARE(own.first().picture.size(), QSize(10, 20));
        QVERIFY(upright(own.first().picture.scaled(24, 48), QStringLiteral("dropped")));

        // Picked or placed: the canvas, the sticker, and the composition file read back with the same bytes.
        const Composition composition = holding(bytes);
        QVERIFY(upright(composition.items.first().picture.image(), QStringLiteral("canvas")));
        QVERIFY(upright(placedPart(SaveAndCopy::picture(composition), QSize(24, 48)), QStringLiteral("sticker")));
        const CompositionFile::Loaded loaded =
            CompositionFile::fromBytes(CompositionFile::toBytes(composition), QStringLiteral("a.pelmora"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        QCOMPARE(loaded.composition.items.first().bytes, bytes);
        QVERIFY(
            upright(placedPart(SaveAndCopy::picture(loaded.composition), QSize(24, 48)), QStringLiteral("read back")));

        // Dropped on a list: a PNG or WebP keeps its own bytes (turned again each
        // time it is shown), a JPEG becomes an upright PNG; either way the list shows it upright.
        const QString folder = m_dir.filePath(QStringLiteral("oriented/") + QFileInfo(name).completeBaseName());
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *dropped);
        QCOMPARE(outcome.added.size(), 1);
        if (!name.endsWith(QLatin1String(".jpg")))
            QCOMPARE(fileBytes(outcome.added.first()), bytes);
        QVERIFY(
            upright(ThumbnailCache::decode(outcome.added.first(), QSize(48, 48), false), QStringLiteral("library")));

        // `pelmora render` of it.
        const QString input = m_dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".pelmora"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(CompositionFile::toBytes(composition));
        file.close();
        QByteArray errors;
        const QString output = m_dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".jpg"));
        QCOMPARE(render({input, QStringLiteral("-o"), output}, &errors), 0);
        const QImage rendered(output);
        QCOMPARE(rendered.size(), QSize(400, 400));
        QVERIFY(upright(placedPart(rendered, QSize(24, 48)), QStringLiteral("rendered"), 40));

        // The source file is as it was.
        QCOMPARE(fileBytes(path), bytes);
    }
};

QTEST_MAIN(TestPicturePaths)
#include "test_picture_paths.moc"
