// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pack_command.h"
#include "document/composition_file.h"
#include "export/sticker_pack.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the program's pack command as a child process, then checks its exit code, its printed rows
// and the files it leaves, reading them with unzip, identify, webpmux, dwebp and ffprobe. The
// helpers build compositions and pictures and turn a tool's output into values; a tool that fails
// comes back as an empty value or code -1. initTestCase writes six inputs into one temporary
// folder that later tests share and pick from by index, so their order is fixed. One test calls
// PackCommand::parse directly, with no process.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure, because the number of bytes written is compared with the
// number given. The file is flushed and closed when the function returns, so a process started
// afterwards reads all of it.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A composition of one picture and a caption.
Composition sticker(const QColor &colour, const QString &text)
{
    Composition composition;
    Composition::Item picture;
    picture.id = Composition::kFirstPlacementId;
    picture.bytes = TestPictures::png(TestPictures::halfTransparent(160, 120, colour));
    // Decoded from the very bytes the item carries, so the picture and its stored form cannot
    // differ.
    picture.picture = Composition::decodePicture(picture.bytes);
    picture.left = 80;
    picture.top = 90;
    picture.angle = 20;
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = text;
    caption.font = QFont(QStringLiteral("黑体"));
    // A size in pixels, not points, keeps the caption the same size whatever the screen's
    // resolution.
    caption.font.setPixelSize(30);
    caption.colour = colour;
    caption.left = 100;
    caption.top = 300;
    caption.layer = 1;
    composition.items = {picture, caption};
    return composition;
}

// Noise no encoder can squeeze: over WhatsApp's 100 KB at full quality.
QImage noise(int side)
{
    // The fixed seed gives the same pixels on every run, so the quality the encoder ends at can be
    // repeated.
    QRandomGenerator random(7);
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        // Format_ARGB32 holds each pixel as one 32-bit QRgb, so a row can be filled as an array of
        // side values.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The OR sets the top byte, which is alpha: 0x00123456 becomes 0xff123456. Every pixel is
        // opaque and only the colours are random.
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xff000000U;
    }
    return image;
}

// What a finished process left behind. A code of -1 means it did not start, ran out of time or
// crashed; no test expects -1, so such a run cannot pass for a refusal.
struct Ran
{
    int code = -1;
    QByteArray out;
    QByteArray errors;
};

// The arguments go to the program as a list, with no shell between, so spaces and Chinese
// characters in paths need no quoting.
Ran runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Ran ran;
    // This is false for a program that could not be started as well as for one still running after
    // 120 seconds. Either way the result keeps code -1 and empty output.
    if (!process.waitForFinished(120000))
        return ran;
    ran.out = process.readAllStandardOutput();
    ran.errors = process.readAllStandardError();
    // The exit code means nothing after a crash, so a crash is turned into -1.
    ran.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

// What identify reads in a picture: its format and size.
struct Identified
{
    QString format;
    QSize size;
    int frames = 0;
};

// Any failure gives the empty value: no format, an invalid size and 0 frames. A comparison with a
// real format or size then fails in the calling test.
Identified identify(const QString &path)
{
    // The format ends in a line break, so identify prints one line per frame, such as "PNG 96 96"
    // for a still picture of that size.
    const Ran ran =
        runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h\n"), path});
    Identified identified;
    // Skipping empty parts drops the piece after the last line break; without that the frame count
    // would be one too high.
    const QStringList lines = QString::fromUtf8(ran.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (ran.code != 0 || lines.isEmpty())
        return identified;
    const QStringList first = lines.first().split(QLatin1Char(' '));
    // Format, width and height make three fields. A line of another shape is not taken apart.
    if (first.size() != 3)
        return identified;
    identified.format = first.at(0);
    identified.size = QSize(first.at(1).toInt(), first.at(2).toInt());
    identified.frames = int(lines.size());
    return identified;
}

// Hidden and system entries are listed too, so a leftover temporary file shows up in a comparison.
// The list is sorted by name, and it is also empty when the folder does not exist.
QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList numbered(int count, const QString &suffix)
{
    QStringList names;
    // The number is padded with zeros to two places: 1 with ".png" gives "01.png" and 10 gives
    // "10.png". Sorting by name therefore keeps the order of the stickers up to 99.
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + suffix;
    return names;
}

}  // namespace

// The tests share m_dir and what initTestCase puts there. Qt Test runs the slots in the order they
// are declared, so files made by earlier tests are still in the folder when later ones run; give
// each new test output names of its own.
class TestPackCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The home folder given to the program. It starts empty, so anything the program writes there
    // can be seen.
    QString m_home;
    QStringList m_six;  // six compositions and pictures, as a user collects them

    // Runs the program itself with "pack" before the given arguments. Its environment is the
    // tester's, but with no display and with home, data and config folders under m_home, so a run
    // neither reads nor changes the tester's own files.
    Ran pack(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With xcb asked for and both display variables removed there is no screen to connect to.
        // A run that ends with 0 shows that packing works without one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        process.setProcessEnvironment(environment);
        // A relative path would be resolved inside the temporary folder, not where the tests were
        // started.
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(PELMORA_EXE), QStringList{QStringLiteral("pack")} + arguments);
        Ran ran;
        if (!process.waitForFinished(120000))
            return ran;
        ran.out = process.readAllStandardOutput();
        ran.errors = process.readAllStandardError();
        ran.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return ran;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The names of a ZIP's entries as unzip lists them.
    QStringList zipNames(const QString &archive)
    {
        // -Z1 prints one bare name per line in the order the archive holds them, so callers
        // compare the order of the entries as well as their names.
        const Ran ran = runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
        if (ran.code != 0)
            return {};
        return QString::fromUtf8(ran.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Unpacks a ZIP with unzip into a new folder; its path.
    QString unzipped(const QString &archive)
    {
        const QString folder = archive + QStringLiteral(".unzipped");
        // Files from an earlier unpacking would otherwise stay and could be taken for new ones, or
        // make unzip ask before overwriting.
        QDir(folder).removeRecursively();
        const Ran ran = runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), folder});
        // An empty string stands for a failed unpacking, so paths built on it do not lead to the
        // unpacked files.
        return ran.code == 0 ? folder : QString();
    }

    // Each row printed is the file's name, its size, bytes and change; the
    // files in the order they were made.
    static QStringList rowFiles(const QByteArray &out)
    {
        QStringList files;
        // Only the text before the first tab is kept: a row "01.png\t512×512\t…" gives "01.png".
        for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            files << line.section(QLatin1Char('\t'), 0, 0);
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_home = path(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(m_home));
        // Four colours give s1 to s4, which take the places 0 to 3 in m_six. The JPEG follows at 4
        // and the PNG at 5, and later tests rely on these places.
        const QList<QColor> colours{Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
        for (int i = 0; i < colours.size(); ++i) {
            const QString file = path(QStringLiteral("s%1.pelmora").arg(i + 1));
            QVERIFY(CompositionFile::write(file, sticker(colours.at(i), QStringLiteral("第%1张").arg(i + 1)), true));
            m_six << file;
        }
        // Two saved pictures: a wide JPEG like 保存并复制's, a transparent PNG.
        QImage wide(400, 200, QImage::Format_RGB32);
        // RGB32 has no alpha, as JPEG cannot store any. At 400 by 200 this is the one input that
        // shows whether a platform's size keeps a wide shape.
        wide.fill(Qt::yellow);
        QVERIFY(wide.save(path(QStringLiteral("5.jpg")), "JPEG"));
        m_six << path(QStringLiteral("5.jpg"));
        QVERIFY(writeAll(path(QStringLiteral("6.png")),
                         TestPictures::png(TestPictures::halfTransparent(300, 300, Qt::cyan))));
        m_six << path(QStringLiteral("6.png"));
    }

    void whatsAppTakesTheWasticker()
    {
        const QString out = path(QStringLiteral("cats.wastickers"));
        const Ran ran =
            pack(m_six
                 + QStringList{QStringLiteral("--profile"), QStringLiteral("whatsapp"), QStringLiteral("--title"),
                               QStringLiteral("猫猫"), QStringLiteral("--author"), QStringLiteral("小明"),
                               QStringLiteral("-o"), out});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        QStringList expected = numbered(6, QStringLiteral(".webp"));
        // The rows name the pictures only. title.txt and author.txt are in the archive but print
        // no row, so they join the expected list after this check.
        QCOMPARE(rowFiles(ran.out), expected + QStringList{QStringLiteral("tray.png")});
        expected << QStringLiteral("tray.png") << QStringLiteral("title.txt") << QStringLiteral("author.txt");
        QCOMPARE(zipNames(out), expected);

        const QString folder = unzipped(out);
        QVERIFY(!folder.isEmpty());
        // The whole file is compared, so even a line break after the title would fail.
        QCOMPARE(readAll(folder + QStringLiteral("/title.txt")), QStringLiteral("猫猫").toUtf8());
        QCOMPARE(readAll(folder + QStringLiteral("/author.txt")), QStringLiteral("小明").toUtf8());
        for (const QString &name : numbered(6, QStringLiteral(".webp"))) {
            const QString file = folder + QLatin1Char('/') + name;
            // The limit is 102400 bytes, and a file of exactly that size fails too.
            QVERIFY2(QFileInfo(file).size() < 100 * 1024, qPrintable(name));
            const Ran info = runTool(QStringLiteral("webpmux"), {QStringLiteral("-info"), file});
            QCOMPARE(info.code, 0);
            QVERIFY2(info.out.contains("Canvas size: 512 x 512"), info.out.constData());
            QVERIFY(!info.out.contains("animation"));
            const Ran decoded =
                runTool(QStringLiteral("dwebp"), {file, QStringLiteral("-o"), file + QStringLiteral(".png")});
            QCOMPARE(decoded.code, 0);
            // dwebp reports the dimensions on standard error, so that stream is searched. Alpha is
            // asked of every sticker, the one made from the opaque JPEG included: the square
            // around the wide picture has to be transparent.
            QVERIFY(decoded.errors.contains("Dimensions: 512 x 512  (with alpha)"));
        }
        const Identified tray = identify(folder + QStringLiteral("/tray.png"));
        QCOMPARE(tray.format, QStringLiteral("PNG"));
        QCOMPARE(tray.size, QSize(96, 96));
        QVERIFY(QFileInfo(folder + QStringLiteral("/tray.png")).size() < 50 * 1024);
        // The program's home is still empty, so the export left no settings or data behind.
        QCOMPARE(everything(m_home), QStringList());
    }

    void telegramSignalAndDiscordTakeAFolder_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QSize>("size");  // height 0: the longer side
        QTest::addColumn<qint64>("limit");
        QTest::newRow("telegram") << QStringLiteral("telegram") << QSize(512, 0) << qint64(512 * 1024);
        QTest::newRow("signal") << QStringLiteral("signal") << QSize(512, 512) << qint64(300 * 1024);
        QTest::newRow("discord") << QStringLiteral("discord") << QSize(320, 320) << qint64(512 * 1024);
    }
    void telegramSignalAndDiscordTakeAFolder()
    {
        QFETCH(QString, platform);
        QFETCH(QSize, size);
        QFETCH(qint64, limit);
        // Each row of data writes to a folder named after its platform, so the three runs do not
        // meet.
        const QString out = path(platform + QStringLiteral("-pack"));
        const Ran ran = pack(m_six + QStringList{QStringLiteral("--profile"), platform, QStringLiteral("-o"), out});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        const QStringList names = numbered(6, QStringLiteral(".png"));
        QCOMPARE(rowFiles(ran.out), names);
        // The folder holds the six stickers and nothing else, neither a tray picture nor a text
        // file.
        QCOMPARE(everything(out), names);
        for (const QString &name : names) {
            const QString file = out + QLatin1Char('/') + name;
            QVERIFY(QFileInfo(file).size() < limit);
            const Identified made = identify(file);
            QCOMPARE(made.format, QStringLiteral("PNG"));
            // A height of 0 marks a platform that fixes only the longer side: a sticker of 512×256
            // passes for 512. The others need both sides exactly.
            if (size.height() == 0)
                QCOMPARE(std::max(made.size.width(), made.size.height()), size.width());
            else
                QCOMPARE(made.size, size);
        }
        // The wide picture stays wide.
        if (size.height() == 0) {
            const Identified wide = identify(out + QStringLiteral("/05.png"));
            QCOMPARE(wide.size.width(), 512);
            // The 400×200 input scaled by 512/400 is 512×256, under 300. Padding it to a square
            // would give 512 and fail here.
            QVERIFY(wide.size.height() < 300);
        }
        // No entry with ".saving" in its name may be left beside the output once the run is over.
        QCOMPARE(everything(m_dir.path()).filter(QStringLiteral(".saving")), QStringList());
    }

    // A moving composition goes into Telegram's folder as a WebM beside the
    // still stickers, its row saying it moves; ffprobe reads it.
    void aMovingStickerGoesInAsThePlatformsMovingSticker()
    {
        Composition moving = sticker(Qt::red, QStringLiteral("转"));
        // The first item is the picture, so the picture turns while the caption has no motion of
        // its own.
        moving.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
        QVERIFY(CompositionFile::write(path(QStringLiteral("turning.pelmora")), moving, true));
        const QString out = path(QStringLiteral("telegram-moving"));
        const Ran ran =
            pack(QStringList{m_six.first(), path(QStringLiteral("turning.pelmora")), QStringLiteral("--profile"),
                             QStringLiteral("telegram"), QStringLiteral("-o"), out});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        // The numbers follow the order of the inputs whatever the kind, so the moving sticker is
        // 02 and only its ending differs.
        QCOMPARE(rowFiles(ran.out), (QStringList{QStringLiteral("01.png"), QStringLiteral("02.webm")}));
        QVERIFY2(QString::fromUtf8(ran.out).contains(QStringLiteral("动图 ")), ran.out.constData());
        const QString file = out + QStringLiteral("/02.webm");
        QVERIFY(QFileInfo(file).size() < 256 * 1024);
        // With p=0 the values come without section names. The stream's codec is the first line and
        // the file's duration, in seconds, the last.
        const Ran probe = runTool(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                                   QStringLiteral("csv=p=0"), file});
        // Checked before the lines are read: a failed probe prints no values, and first() must not
        // be called on an empty list.
        QCOMPARE(probe.code, 0);
        const QStringList lines = QString::fromUtf8(probe.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("vp9"));
        QVERIFY(lines.last().toDouble() > 0 && lines.last().toDouble() <= 3.0);
    }

    void lineTakesAZipOfNumberedStickers()
    {
        const QString out = path(QStringLiteral("line.zip"));
        const Ran ran =
            pack(m_six + QStringList{QStringLiteral("--profile"), QStringLiteral("line"), QStringLiteral("-o"), out});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        // LINE's archive ends with two extra pictures after the stickers, and the order is checked
        // too.
        const QStringList names =
            numbered(6, QStringLiteral(".png")) + QStringList{QStringLiteral("main.png"), QStringLiteral("tab.png")};
        QCOMPARE(zipNames(out), names);
        const QString folder = unzipped(out);
        for (const QString &name : names) {
            const QString file = folder + QLatin1Char('/') + name;
            const Identified made = identify(file);
            QCOMPARE(made.format, QStringLiteral("PNG"));
            QVERIFY(QFileInfo(file).size() < 1024 * 1024);
            // main.png and tab.png have exact sizes of their own; the numbered stickers only have
            // to fit inside 370×320.
            if (name == u"main.png") {
                QCOMPARE(made.size, QSize(240, 240));
            } else if (name == u"tab.png") {
                QCOMPARE(made.size, QSize(96, 74));
            } else {
                QVERIFY2(made.size.width() <= 370 && made.size.height() <= 320, qPrintable(name));
                // Both sides must be even. The 400×200 input scaled to 370 wide would be 185 high,
                // so plain scaling is not enough for it.
                QCOMPARE(made.size.width() % 2, 0);
                QCOMPARE(made.size.height() % 2, 0);
            }
        }
    }

    // A pack kept by the program: its stickers in its order, its name and
    // author, its tray picture, the emoji beside the stickers for the bot.
    void aKeptPackIsExportedAsItIs()
    {
        const QString folder = path(QStringLiteral("kept/猫猫"));
        StickerPack kept;
        kept.name = QStringLiteral("猫猫");
        kept.author = QStringLiteral("阿花");
        // The stickers are added in another order than m_six has: PNG, red composition, JPEG. An
        // export that sorted its inputs would show up.
        QVERIFY(kept.add(folder, m_six.at(5), {QStringLiteral("😺")}));
        QVERIFY(kept.add(folder, m_six.at(0), {QStringLiteral("😀"), QStringLiteral("👍")}));
        QVERIFY(kept.add(folder, m_six.at(4)));
        QVERIFY(kept.add(folder, TestPictures::filledPng(40, 40, Qt::red), QStringLiteral(".png")));
        // The red square was added last only to get its file into the pack's folder. takeLast
        // removes it from the stickers and its file name becomes the tray, which leaves three
        // stickers. This must come before write, which saves the manifest.
        kept.tray = kept.stickers.takeLast().file;
        QVERIFY(kept.write(folder));

        const QString wa = path(QStringLiteral("kept.wastickers"));
        // Neither --title nor --author is given, so the names checked below can come only from the
        // pack.
        Ran ran = pack({folder, QStringLiteral("--profile"), QStringLiteral("whatsapp"), QStringLiteral("-o"), wa});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        const QString unpacked = unzipped(wa);
        QCOMPARE(readAll(unpacked + QStringLiteral("/title.txt")), QStringLiteral("猫猫").toUtf8());
        QCOMPARE(readAll(unpacked + QStringLiteral("/author.txt")), QStringLiteral("阿花").toUtf8());
        // The tray is the red square's, not the first sticker's.
        QImage tray(unpacked + QStringLiteral("/tray.png"));
        QCOMPARE(tray.size(), QSize(96, 96));
        QCOMPARE(QColor(tray.pixel(48, 48)), QColor(Qt::red));
        // The first sticker is the cyan picture: its opaque half, centred, and nothing beside it.
        QImage first;
        // dwebp turns the sticker into a PNG, so QImage can read its pixels without WebP support.
        QVERIFY(runTool(QStringLiteral("dwebp"),
                        {unpacked + QStringLiteral("/01.webp"), QStringLiteral("-o"),
                         unpacked + QStringLiteral("/01.webp.png")})
                    .code
                == 0);
        first.load(unpacked + QStringLiteral("/01.webp.png"));
        QCOMPARE(first.size(), QSize(512, 512));
        const QColor middle = first.pixelColor(256, 256);
        // Cyan is 0, 255, 255. The bounds leave room for what lossy encoding does to the colour.
        QVERIFY2(middle.blue() > 200 && middle.green() > 200 && middle.red() < 60, qPrintable(middle.name()));
        // An opaque half of 150×300 fitted into 512 is at most 256 wide, from x 128 to 384 when
        // centred, so x 60 must be clear.
        QCOMPARE(first.pixelColor(60, 256).alpha(), 0);

        const QString tg = path(QStringLiteral("kept-telegram"));
        ran = pack({folder, QStringLiteral("--profile"), QStringLiteral("telegram"), QStringLiteral("-o"), tg});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        // The tray picture is not exported here. Digits sort before letters, which puts emoji.txt
        // last in the listing.
        QCOMPARE(everything(tg), numbered(3, QStringLiteral(".png")) + QStringList{QStringLiteral("emoji.txt")});
        // A line holds the exported name, a tab and the emoji with spaces between them. The third
        // sticker has no emoji and gets no line.
        QCOMPARE(QString::fromUtf8(readAll(tg + QStringLiteral("/emoji.txt"))),
                 QStringLiteral("01.png\t😺\n02.png\t😀 👍\n"));
    }

    // A sticker over the byte limit gives up quality and says so in its row;
    // its file is under the limit.
    void theBudgetSearchIsReportedARowASticker()
    {
        const QString picture = path(QStringLiteral("noise.png"));
        QVERIFY(writeAll(picture, TestPictures::png(noise(512))));
        const QString out = path(QStringLiteral("noise.wastickers"));
        const Ran ran = pack({picture, m_six.at(0), m_six.at(1), QStringLiteral("--profile"),
                              QStringLiteral("whatsapp"), QStringLiteral("-o"), out});
        QVERIFY2(ran.code == 0, ran.errors.constData());
        const QStringList rows = QString::fromUtf8(ran.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Three stickers, the fewest WhatsApp takes, and the tray picture make four rows.
        QCOMPARE(rows.size(), 4);
        QVERIFY2(rows.at(0).startsWith(QStringLiteral("01.webp\t512×512\t")), qPrintable(rows.at(0)));
        // The row names the quality the search began at, 90, and an arrow to what it became. The
        // plain sticker's row below says that nothing had to change.
        QVERIFY2(rows.at(0).contains(QStringLiteral("质量 90 →")), qPrintable(rows.at(0)));
        QVERIFY2(rows.at(1).endsWith(QStringLiteral("\t不用改")), qPrintable(rows.at(1)));
        const QString folder = unzipped(out);
        QVERIFY(QFileInfo(folder + QStringLiteral("/01.webp")).size() < 100 * 1024);
        // The third column is a number, a space and a unit. A shown 97.3 becomes 97.3 × 1024,
        // rounded to 99635 bytes.
        const qint64 shown =
            qRound(rows.at(0).section(QLatin1Char('\t'), 2, 2).section(QLatin1Char(' '), 0, 0).toDouble() * 1024);
        // A number with one decimal can be off by 0.05 KB, which is 51.2 bytes, so 52 is the
        // nearest whole bound.
        QVERIFY(std::abs(shown - QFileInfo(folder + QStringLiteral("/01.webp")).size()) <= 52);
    }

    // The codes tell three kinds of refusal apart: 2 for arguments that cannot be used, 3 for
    // inputs that cannot be read or do not make a pack, 4 for an output that cannot be written.
    void refusedPacksLeaveNothing_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("code");
        const QStringList six = m_six;
        QTest::newRow("whatsapp two") << QStringLiteral("whatsapp") << six.mid(0, 2) << QStringLiteral("two.wastickers")
                                      << 3;
        // The damaged file stands between two good ones, so a sticker before it may already have
        // been read when the run has to stop.
        QTest::newRow("damaged among them")
            << QStringLiteral("signal") << QStringList{six.at(0), path(QStringLiteral("damaged.pelmora")), six.at(1)}
            << QStringLiteral("damaged") << 3;
        QTest::newRow("moving with still")
            << QStringLiteral("whatsapp") << QStringList{six.at(0), six.at(1), path(QStringLiteral("moving.pelmora"))}
            << QStringLiteral("mixed.wastickers") << 3;
        QTest::newRow("missing input") << QStringLiteral("telegram")
                                       << QStringList{path(QStringLiteral("nothing.pelmora"))}
                                       << QStringLiteral("missing") << 3;
        // Here the inputs are in order and only the output's parent folder is missing.
        QTest::newRow("no such folder") << QStringLiteral("telegram") << six << QStringLiteral("no/such/folder") << 4;
        // The output path is an existing folder with a file in it. It is tried once for a platform
        // that writes an archive and once for one that writes a folder.
        QTest::newRow("zip onto a folder") << QStringLiteral("line") << six << QStringLiteral("taken") << 4;
        QTest::newRow("folder onto a full one") << QStringLiteral("telegram") << six << QStringLiteral("taken") << 4;
        QTest::newRow("unknown platform") << QStringLiteral("myspace") << six << QStringLiteral("x") << 2;
        QTest::newRow("no inputs") << QStringLiteral("telegram") << QStringList() << QStringLiteral("x") << 2;
    }
    void refusedPacksLeaveNothing()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, inputs);
        QFETCH(QString, output);
        QFETCH(int, code);
        // The bytes begin as a ZIP file does but no archive follows, so looking at the start alone
        // is not enough to refuse it.
        QVERIFY(writeAll(path(QStringLiteral("damaged.pelmora")), QByteArray("PK\x03\x04 not really")));
        Composition moving = sticker(Qt::red, QStringLiteral("转"));
        moving.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
        QVERIFY(CompositionFile::write(path(QStringLiteral("moving.pelmora")), moving, true));
        QVERIFY(QDir().mkpath(path(QStringLiteral("taken"))));
        QVERIFY(writeAll(path(QStringLiteral("taken/mine.txt")), "mine"));

        // Listed after the inputs are written and before the run, so only what the run adds or
        // removes can make a difference. Earlier tests' outputs are in the list as well, which is
        // why it is not a fixed one.
        const QStringList before = everything(m_dir.path());
        const Ran ran =
            pack(inputs + QStringList{QStringLiteral("--profile"), platform, QStringLiteral("-o"), path(output)});
        QCOMPARE(ran.code, code);
        QVERIFY(!ran.errors.isEmpty());
        // A refusal is told on standard error only; no row is printed for stickers that were not
        // delivered.
        QVERIFY(ran.out.isEmpty());
        QCOMPARE(everything(m_dir.path()), before);
        // The listing above does not look inside folders, so the file in "taken" is checked by
        // itself.
        QCOMPARE(everything(path(QStringLiteral("taken"))), QStringList{QStringLiteral("mine.txt")});
    }

    void parseTakesTheOptions()
    {
        QString error;
        // b.png comes after an option and its value and must still be read as an input, in the
        // order given.
        const auto options = PackCommand::parse(
            {QStringLiteral("a.pelmora"), QStringLiteral("--profile"), QStringLiteral("line"), QStringLiteral("b.png"),
             QStringLiteral("-o"), QStringLiteral("o.zip"), QStringLiteral("--title"), QStringLiteral("T")},
            error);
        QVERIFY2(options.has_value(), qPrintable(error));
        QCOMPARE(options->inputs, (QStringList{QStringLiteral("a.pelmora"), QStringLiteral("b.png")}));
        QCOMPARE(options->platform, QStringLiteral("line"));
        QCOMPARE(options->title, std::optional<QString>(QStringLiteral("T")));
        // An option that was not given stays without a value, which can be told from an empty
        // text.
        QVERIFY(!options->author);
        // Each refused list has one thing wrong: no output, no platform, an option that pack does
        // not know, and --title with nothing after it.
        QVERIFY(!PackCommand::parse({QStringLiteral("a.pelmora"), QStringLiteral("--profile"), QStringLiteral("line")},
                                    error));
        QVERIFY(!PackCommand::parse({QStringLiteral("a.pelmora"), QStringLiteral("-o"), QStringLiteral("x")}, error));
        QVERIFY(!PackCommand::parse({QStringLiteral("a.pelmora"), QStringLiteral("--profile"), QStringLiteral("line"),
                                     QStringLiteral("-o"), QStringLiteral("x"), QStringLiteral("--border"),
                                     QStringLiteral("3")},
                                    error));
        QVERIFY(!PackCommand::parse({QStringLiteral("a.pelmora"), QStringLiteral("--profile"), QStringLiteral("line"),
                                     QStringLiteral("-o"), QStringLiteral("x"), QStringLiteral("--title")},
                                    error));
    }
};

// Makes main with the application object that QFont needs in sticker(). The class is declared in a
// .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestPackCommand)
#include "test_pack_command.moc"
