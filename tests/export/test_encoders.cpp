// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder layer's files read back by decoders that are not ours: for GIF
// ImageMagick (identify for each stored frame's delay, disposal and rectangle,
// convert -coalesce for the frames as a viewer shows them), for WebP webpmux for
// the container, each stored rectangle and how it is disposed and blended, and
// dwebp for each rectangle's pixels, composed here as the format says.

#include "export/encoder.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using TestFiles::coalesced;
using TestFiles::readFile;
using TestFiles::Run;
using TestFiles::run;
using TestFiles::writeFile;

// A picture on a transparent or opaque ground with one square on it.
QImage squareAt(QSize size, QRect square, QColor colour, QColor ground)
{
    // A new QImage holds undefined pixels, so the fill must come before the square. Painting uses
    // the default source-over mode: an opaque colour replaces the ground outright, even where the
    // ground is transparent.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.fillRect(square, colour);
    return image;
}

// The largest difference of a colour channel between two pictures where both are
// opaque, and whether they agree on which pixels are transparent.
int colourDifference(const QImage &a, const QImage &b, bool *sameHoles)
{
    // Both sides go to straight ARGB first, so a premultiplied or indexed picture is compared by
    // the colours it shows and not by how it stores them.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    *sameHoles = x.size() == y.size();
    // Pictures of different size skip the loop and return 0 with sameHoles false, which also keeps
    // y.pixel() within range. A result of 0 therefore means nothing until sameHoles has been
    // checked.
    int worst = 0;
    // The condition tests sameHoles again because the break below leaves only the inner loop.
    // After a mismatch the returned value covers just the pixels visited before it.
    for (int row = 0; *sameHoles && row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            // Alpha is reduced to hole or no hole at 128: 127 against 128 is a mismatch, while 128
            // against 255 agrees. This suits GIF, whose pixels are either transparent or opaque.
            if ((qAlpha(p) >= 128) != (qAlpha(q) >= 128)) {
                *sameHoles = false;
                break;
            }
            // Both pixels are holes here, and the colour under a hole is never seen, so it must
            // not count.
            if (qAlpha(p) < 128)
                continue;
            // The channels are taken one by one and not summed: (200, 40, 90) against (203, 38,
            // 90) gives 3, not 5.
            worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

using Frames = QList<AnimationFrame>;

// Every premultiplied pixel there is, a row for each alpha, and the same
// picture with straight alpha as it must be taken on every processor: each
// channel c * 255 / alpha rounded to the nearest level, halves up.
std::pair<QImage, QImage> everyPremultipliedPixel()
{
    QImage premultiplied(256, 256, QImage::Format_ARGB32_Premultiplied);
    QImage straight(256, 256, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a) {
        for (int x = 0; x < 256; ++x) {
            const int c = x * a / 255;
            premultiplied.setPixel(x, a, qRgba(c, a - c, c / 2, a));
            const auto level = [a](int v) { return a == 0 ? 0 : (2 * v * 255 + a) / (2 * a); };
            straight.setPixel(x, a, a == 0 ? 0u : qRgba(level(c), level(a - c), level(c / 2), a));
        }
    }
    return {premultiplied, straight};
}


// A shaded disc with a dark rim, bouncing over a smooth sky: the sky never
// changes, so wherever the disc has been and is no more, the file must show
// the sky again as well as where the disc never went. Drawn with integer
// arithmetic, the same on every processor.
struct Bounce
{
    QSize size;
    int frames = 0;
    int radius = 0;
    int stepX = 0;  // how far the disc goes a frame
};

QPoint discCentre(const Bounce &bounce, int frame)
{
    const int travel = bounce.size.width() - 2 * bounce.radius;
    int x = (frame * bounce.stepX) % (2 * travel);
    if (x > travel)
        x = 2 * travel - x;
    // A parabola between hops, the ground at the bottom.
    const int period = 12;
    const int t = frame % period;
    const int height = bounce.size.height() - 2 * bounce.radius;
    const int y = bounce.size.height() - bounce.radius - 1 - height * 4 * t * (period - t) / (period * period);
    return {bounce.radius + x, y};
}

QRgb sky(int x, int y)
{
    return qRgb(70 + y / 3, 130 + y / 4 + x / 12, 240 - y / 6);
}

QImage bounceFrame(const Bounce &bounce, int frame)
{
    QImage image(bounce.size, QImage::Format_ARGB32);
    const QPoint c = discCentre(bounce, frame);
    const int r = bounce.radius;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int dx = x - c.x();
            const int dy = y - c.y();
            const int d2 = dx * dx + dy * dy;
            if (d2 > r * r) {
                image.setPixel(x, y, sky(x, y));
            } else if (d2 > (r - 3) * (r - 3)) {
                image.setPixel(x, y, qRgb(60, 40, 30));
            } else {
                // Lit from the upper left: brighter towards it.
                const int hx = dx + r / 3;
                const int hy = dy + r / 3;
                const int shade = std::min(255, (hx * hx + hy * hy) * 160 / (r * r));
                image.setPixel(x, y, qRgb(255 - shade / 3, 230 - shade / 2, 150 - shade / 2));
            }
        }
    }
    return image;
}

// Whether (x, y) lies within `reach` of the disc's centre in `frame`.
bool nearDisc(const Bounce &bounce, int frame, int x, int y, int reach)
{
    const QPoint c = discCentre(bounce, frame);
    const int dx = x - c.x();
    const int dy = y - c.y();
    return dx * dx + dy * dy <= reach * reach;
}

struct Error
{
    qint64 sum = 0;  // of squared channel differences
    qint64 samples = 0;
    double mean() const { return samples == 0 ? 0.0 : double(sum) / double(samples); }
};

void addError(Error &error, QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    error.sum += dr * dr + dg * dg + db * db;
    error.samples += 3;
}

double psnrOf(const Error &error)
{
    return error.sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / error.mean());
}

}  // namespace

Q_DECLARE_METATYPE(Bounce)

class TestEncoders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gifReadsBackFrameByFrame_data()
    {
        // Rows are filled by position, so the order of these columns must match the order of the
        // << values below, and the names and types must match the QFETCH lines of the test.
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<int>("loop");
        // What identify reports of each stored frame: "delay|disposal|w|h|x|y".
        QTest::addColumn<QStringList>("stored");
        // Plays in all as ImageMagick counts them (0 forever).
        QTest::addColumn<QString>("iterations");
        // The source frame each shown frame stands for.
        QTest::addColumn<QList<int>>("shows");

        const QSize size(60, 40);
        const QColor clear(Qt::transparent);
        // The squares stand at x = 4, 16, 28 and 40 and are 10 wide, so neighbours never overlap
        // and each step both uncovers one whole square and draws another. 40 ms is 4 hundredths of
        // a second, the unit GIF stores. The last frame has no later frame in the list to clear
        // for, hence its disposal None.
        Frames moving;
        for (int i = 0; i < 4; ++i)
            moving.append({squareAt(size, QRect(4 + 12 * i, 10, 10, 10), Qt::red, clear), 40});
        // Each move uncovers pixels that must turn transparent: the frame before
        // is disposed to the background, and the next one stores only the square
        // at its new place.
        QTest::newRow("a square moving over transparency")
            << moving << 0
            << QStringList{QStringLiteral("4|Background|60|40|+0|+0"), QStringLiteral("4|Background|10|10|+16|+10"),
                           QStringLiteral("4|Background|10|10|+28|+10"), QStringLiteral("4|None|10|10|+40|+10")}
            << QStringLiteral("0") << QList<int>{0, 1, 2, 3};

        // The bar starts at x = 10 and is 10, 20 and 30 wide. The second frame therefore adds only
        // columns 20 to 29 and the third only 30 to 39, which gives the two 10 by 8 rectangles
        // expected below.
        Frames growing;
        for (int i = 0; i < 3; ++i)
            growing.append({squareAt(size, QRect(10, 10, 10 + 10 * i, 8), QColor(20, 90, 200), Qt::white), 100});
        // Nothing turns transparent: frames stay, each stores only what it adds.
        QTest::newRow("a bar growing on white, three plays")
            << growing << 3
            << QStringList{QStringLiteral("10|None|60|40|+0|+0"), QStringLiteral("10|None|10|8|+20|+10"),
                           QStringLiteral("10|None|10|8|+30|+10")}
            << QStringLiteral("3") << QList<int>{0, 1, 2};

        // The same frames as above with another loop count: the stored frames must come out
        // identical, so the loop count may affect nothing but the loop block.
        QTest::newRow("a bar growing, played once")
            << growing << 1
            << QStringList{QStringLiteral("10|None|60|40|+0|+0"), QStringLiteral("10|None|10|8|+20|+10"),
                           QStringLiteral("10|None|10|8|+30|+10")}
            << QStringLiteral("1") << QList<int>{0, 1, 2};

        // The running time in hundredths is 3.3, 6.6 and 9.9, rounded to 3, 7 and 10; the stored
        // delays are the steps between these, 3, 4 and 3. Rounding each delay by itself would give
        // 3, 3, 3 and let the animation run ahead. The bar grows by one column a frame, so the
        // later rectangles are 1 by 5.
        Frames odd;
        for (int i = 0; i < 3; ++i)
            odd.append({squareAt(size, QRect(0, 0, 5 + i, 5), Qt::black, Qt::yellow), 33});
        // 33 ms each: the hundredths follow the running time (3, 7, 10).
        QTest::newRow("delays that are no whole hundredths")
            << odd << 0
            << QStringList{QStringLiteral("3|None|60|40|+0|+0"), QStringLiteral("4|None|1|5|+5|+0"),
                           QStringLiteral("3|None|1|5|+6|+0")}
            << QStringLiteral("0") << QList<int>{0, 1, 2};

        // Three frames go in and two are stored: the first two merge into one of 40 + 40 ms, 8
        // hundredths. The shown frames are then compared with source frames 0 and 2, as the list
        // at the end of the row says. The merged frame still needs disposal to the background,
        // because the square moves away after it.
        Frames repeated;
        repeated.append({squareAt(size, QRect(5, 5, 10, 10), Qt::green, clear), 40});
        repeated.append({squareAt(size, QRect(5, 5, 10, 10), Qt::green, clear), 40});
        repeated.append({squareAt(size, QRect(25, 5, 10, 10), Qt::green, clear), 40});
        // An unchanged frame lengthens the one before it.
        QTest::newRow("a frame repeated")
            << repeated << 0
            << QStringList{QStringLiteral("8|Background|60|40|+0|+0"), QStringLiteral("4|None|10|10|+25|+5")}
            << QStringLiteral("0") << QList<int>{0, 2};
    }

    // Checks one encoded file on two levels: how the frames are stored, which shows that
    // rectangles, disposal and merging are as planned, and what a viewer sees, which shows that
    // the stored pieces add up to the source pictures. Either could be wrong with the other right.
    void gifReadsBackFrameByFrame()
    {
        QFETCH(Frames, frames);
        QFETCH(int, loop);
        QFETCH(QStringList, stored);
        QFETCH(QString, iterations);
        QFETCH(QList<int>, shows);

        // The folder goes away with its contents at the end of the row, also when a failing check
        // returns early, so rows cannot see each other's files.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.gif"));
        const QByteArray gif = Encoder::encode(Encoder::Format::Gif, frames, loop);
        // An empty result from a failed encode stops here, before the outside tools are run. The
        // 89a version is the one with the frame delays and transparency this test relies on.
        QVERIFY(gif.startsWith("GIF89a"));
        QVERIFY(writeFile(path, gif));

        // The format string is applied to each stored frame in turn and ends in a newline, so the
        // output has one line per frame. %X and %Y print offsets with their sign, which is why the
        // table says +16 and not 16.
        const Run identify =
            run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%T|%D|%w|%h|%X|%Y\n"), path});
        QCOMPARE(identify.exitCode, 0);
        // The last line ends in a newline too, so without SkipEmptyParts the list would have an
        // extra empty entry. Comparing whole lists also checks the number of stored frames.
        QCOMPARE(identify.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), stored);
        if (loop == 1) {
            // Played once: no loop block at all (ImageMagick reads its absence as forever).
            QVERIFY(!gif.contains("NETSCAPE2.0"));
        } else {
            const Run verbose = run(QStringLiteral("identify"), {QStringLiteral("-verbose"), path});
            QVERIFY2(verbose.out.contains(QStringLiteral("Iterations: ") + iterations),
                     qPrintable(verbose.out.left(400)));
        }

        // Coalescing applies offsets and disposal and gives a full-size picture per stored frame.
        // The sizes are compared before the loop because shows.at(i) needs an entry for each shown
        // frame.
        const QList<QImage> shown = coalesced(path, folder.path());
        QCOMPARE(shown.size(), shows.size());
        for (int i = 0; i < shown.size(); ++i) {
            bool sameHoles = false;
            const int difference = colourDifference(shown.at(i), frames.at(shows.at(i)).image, &sameHoles);
            // The transparency check has to come before the colour check, since the difference is
            // only complete when the holes agree.
            QVERIFY2(sameHoles, qPrintable(QStringLiteral("frame %1: transparency differs").arg(i)));
            // These pictures have only two flat colours at most, so a palette can hold them and
            // little deviation is allowed.
            QVERIFY2(difference <= 2, qPrintable(QStringLiteral("frame %1: colour off by %2").arg(i).arg(difference)));
        }
    }

    // Partly transparent pixels: under half opaque they are holes, the rest
    // shows composed on white, whatever format the frame comes in.
    void gifComposesPartlyTransparentPixelsOnWhite_data()
    {
        // The format travels through the table as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("format");
        QTest::newRow("straight ARGB") << int(QImage::Format_ARGB32);
        QTest::newRow("premultiplied ARGB") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("straight RGBA bytes") << int(QImage::Format_RGBA8888);
    }

    void gifComposesPartlyTransparentPixelsOnWhite()
    {
        QFETCH(int, format);
        // The values include both ends of the range and the two neighbours of the limit, 127 and
        // 128, so a limit moved by one would fail the test.
        const QList<int> alphas{0, 60, 127, 128, 190, 255};
        const QColor colour(200, 40, 90);
        // One strip of 8 by 8 pixels for each alpha value, 48 by 8 in all.
        QImage strips(8 * int(alphas.size()), 8, QImage::Format_ARGB32);
        for (int i = 0; i < alphas.size(); ++i) {
            QColor c = colour;
            c.setAlpha(alphas.at(i));
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x)
                    strips.setPixelColor(8 * i + x, y, c);
            }
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("soft.gif"));
        // The same picture is handed over in each layout. A premultiplied frame read as straight
        // would come out too dark, and RGBA bytes read as ARGB would swap channels, so the colours
        // below tell whether the encoder converts first.
        const QImage frame = strips.convertToFormat(static_cast<QImage::Format>(format));
        QVERIFY(writeFile(path, Encoder::encode(Encoder::Format::Gif, {{frame, 40}})));
        const QList<QImage> shown = coalesced(path, folder.path());
        QCOMPARE(shown.size(), 1);
        for (int i = 0; i < alphas.size(); ++i) {
            const int a = alphas.at(i);
            // The middle of the strip, at x = 4, 12, 20 and so on, clear of the nebouring strips.
            const QRgb got = shown.first().pixel(8 * i + 4, 4);
            if (a < 128) {
                QCOMPARE(qAlpha(got), 0);
                continue;
            }
            QCOMPARE(qAlpha(got), 255);
            // Source-over on white in whole numbers; adding 127 rounds to the nearest. For red 200
            // at alpha 128: (25600 + 32385 + 127) / 255 = 227. At alpha 255 the colour comes back
            // unchanged.
            const auto onWhite = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            QVERIFY2(qAbs(qRed(got) - onWhite(colour.red())) <= 2, qPrintable(QString::number(a)));
            QVERIFY2(qAbs(qGreen(got) - onWhite(colour.green())) <= 2, qPrintable(QString::number(a)));
            QVERIFY2(qAbs(qBlue(got) - onWhite(colour.blue())) <= 2, qPrintable(QString::number(a)));
        }
    }

    void gifKeepsAStillFlatAndFramesOfManyColoursClose()
    {
        // A smooth gradient over a transparent corner, turning over four frames:
        // every frame needs its own palette and dithering, and must stay close.
        Frames frames;
        // Red moves on by 40 a frame and needs the mask, as 2 * 95 + 120 = 310 would overflow the
        // channel. Green ends at 252 and blue at 65, so they need none. The value 0 has alpha 0
        // and makes the corner a hole, while qRgb gives full alpha.
        for (int f = 0; f < 4; ++f) {
            QImage image(96, 64, QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, x + y < 12 ? 0 : qRgb((x * 2 + f * 40) & 0xFF, y * 4, 255 - x * 2));
            }
            frames.append({image, 50});
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gradient.gif"));
        QVERIFY(writeFile(path, Encoder::encode(Encoder::Format::Gif, frames)));
        const QList<QImage> shown = coalesced(path, folder.path());
        // Neighbouring frames differ in red, so none may be merged and all four must come back.
        QCOMPARE(shown.size(), frames.size());
        for (int i = 0; i < shown.size(); ++i) {
            bool sameHoles = false;
            const int difference = colourDifference(shown.at(i), frames.at(i).image, &sameHoles);
            QVERIFY(sameHoles);
            // The limit is wide because dithering trades exact single pixels for a right average,
            // and this compares pixel by pixel.
            QVERIFY2(difference <= 48, qPrintable(QString::number(difference)));
        }

        // One frame: a still GIF without the loop block.
        QVERIFY(writeFile(path, Encoder::encode(Encoder::Format::Gif, {frames.first()})));
        // The still was written over the animation at the same path. Reading the file back, and
        // counting one frame below, also shows that nothing of the longer file is left.
        QFile still(path);
        QVERIFY(still.open(QIODevice::ReadOnly));
        QVERIFY(!still.readAll().contains("NETSCAPE2.0"));
        QCOMPARE(coalesced(path, folder.path()).size(), 1);
    }

    // Every frame as a viewer composes it is close to the frame given, and the
    // sky the disc has left looks like the sky it never touched: no trail of
    // stale pixels stays behind it.
    void gifLeavesNoTrailBehindWhatMoves_data()
    {
        QTest::addColumn<Bounce>("bounce");
        QTest::newRow("slow, overlapping") << Bounce{QSize(200, 150), 30, 22, 5};
        QTest::newRow("fast, apart") << Bounce{QSize(240, 160), 24, 18, 23};
    }

    void gifLeavesNoTrailBehindWhatMoves()
    {
        QFETCH(Bounce, bounce);
        Frames frames;
        for (int f = 0; f < bounce.frames; ++f)
            frames.append({bounceFrame(bounce, f), 40});
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bounce.gif"));
        QVERIFY(writeFile(path, Encoder::encode(Encoder::Format::Gif, frames)));
        const QList<QImage> shown = coalesced(path, folder.path());
        QCOMPARE(shown.size(), frames.size());

        // Antialiasing aside, the disc covers its radius; a few pixels more
        // keep its own edge out of the sky compared.
        const int reach = bounce.radius + 3;
        Error untouchedSky;
        Error leftSky;
        double worstDb = 99.0;
        int worstFrame = -1;
        for (int f = 0; f < shown.size(); ++f) {
            const QImage &got = shown.at(f);
            const QImage &want = frames.at(f).image;
            Error frameError;
            for (int y = 0; y < want.height(); ++y) {
                for (int x = 0; x < want.width(); ++x) {
                    const QRgb a = got.pixel(x, y);
                    const QRgb b = want.pixel(x, y);
                    QVERIFY2(qAlpha(a) == 255, qPrintable(QStringLiteral("frame %1: a hole at %2, %3").arg(f).arg(x).arg(y)));
                    addError(frameError, a, b);
                    if (nearDisc(bounce, f, x, y, reach))
                        continue;
                    bool before = false;
                    for (int e = 0; e < f && !before; ++e)
                        before = nearDisc(bounce, e, x, y, bounce.radius);
                    bool ever = before;
                    for (int e = f + 1; e < bounce.frames && !ever; ++e)
                        ever = nearDisc(bounce, e, x, y, reach);
                    if (before)
                        addError(leftSky, a, b);
                    else if (!ever)
                        addError(untouchedSky, a, b);
                }
            }
            if (psnrOf(frameError) < worstDb) {
                worstDb = psnrOf(frameError);
                worstFrame = f;
            }
        }
        QVERIFY(untouchedSky.samples > 0 && leftSky.samples > 0);
        // A trail is sky that looks unlike the sky around it, whether it is
        // further from the true sky or closer: the sky left behind has at most a
        // quarter more error than the sky never touched and at least half as
        // much, with one level squared of slack for a sky drawn almost exactly.
        QVERIFY2(leftSky.mean() <= untouchedSky.mean() * 1.25 + 1.0
                     && untouchedSky.mean() <= leftSky.mean() * 2.0 + 1.0,
                 qPrintable(QStringLiteral("left sky %1, untouched sky %2 (mean squared error)")
                                .arg(leftSky.mean())
                                .arg(untouchedSky.mean())));
        QVERIFY2(worstDb >= 40.0, qPrintable(QStringLiteral("frame %1: %2 dB").arg(worstFrame).arg(worstDb)));
    }

    void webpReadsBackFrameByFrame()
    {
        // The squares start at x = 4, 20 and 36 and y = 12, all even, as WebP can only store even
        // frame offsets. The durations of 60, 80 and 100 ms differ, so a swapped or repeated
        // duration would show.
        Frames frames;
        const QSize size(64, 48);
        for (int i = 0; i < 3; ++i)
            frames.append(
                {squareAt(size, QRect(4 + 16 * i, 12, 14, 14), QColor(220, 40, 40), Qt::transparent), 60 + 20 * i});
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.webp"));
        QVERIFY(writeFile(path, Encoder::encode(Encoder::Format::WebP, frames, 2)));

        const Run info = run(QStringLiteral("webpmux"), {QStringLiteral("-info"), path});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.out.contains(QStringLiteral("Canvas size: 64 x 48")), qPrintable(info.out));
        QVERIFY(info.out.contains(QStringLiteral("Features present: animation")));
        QVERIFY(info.out.contains(QStringLiteral("Loop Count : 2")));
        QVERIFY(info.out.contains(QStringLiteral("Number of frames: 3")));
        QList<int> durations;
        // Picks the frame rows out of the printed table. A row starts with its number and a colon,
        // such as "1:", while the header starts with "No.:" and fails the digit test. simplified()
        // folds the padding between columns into single spaces, so the split gives fixed
        // positions, with the duration at 6.
        for (const QString &line : info.out.split(QLatin1Char('\n'))) {
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            if (fields.size() >= 10 && fields.first().endsWith(QLatin1Char(':')) && fields.first().at(0).isDigit())
                durations.append(fields.at(6).toInt());
        }
        QCOMPARE(durations, (QList<int>{60, 80, 100}));

        // No.: width height alpha x_offset y_offset duration dispose blend ...
        QList<QStringList> rows;
        for (const QString &line : info.out.split(QLatin1Char('\n'))) {
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            if (fields.size() >= 10 && fields.first().endsWith(QLatin1Char(':')) && fields.first().at(0).isDigit())
                rows.append(fields);
        }
        QImage canvas(size, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);  // the ground of an image with alpha
        QVERIFY(info.out.contains(QStringLiteral("transparency")));
        QList<QImage> shown;
        // Plays the animation by hand in the order the format demands: draw the rectangle at its
        // offset, take the picture shown, then dispose of the rectangle before the next frame.
        // webpmux counts frames from 1, hence i + 1. Both part files are overwritten each round.
        for (int i = 0; i < rows.size(); ++i) {
            const QString part = folder.filePath(QStringLiteral("part.webp"));
            const QString png = folder.filePath(QStringLiteral("part.png"));
            QCOMPARE(run(QStringLiteral("webpmux"),
                         {QStringLiteral("-get"), QStringLiteral("frame"), QString::number(i + 1), path,
                          QStringLiteral("-o"), part})
                         .exitCode,
                     0);
            QCOMPARE(run(QStringLiteral("dwebp"), {part, QStringLiteral("-o"), png}).exitCode, 0);
            const QImage rectangle(png);
            QVERIFY(!rectangle.isNull());
            const QPoint at(rows.at(i).at(4).toInt(), rows.at(i).at(5).toInt());
            {
                // The painter lives only in this block, so painting has ended before the canvas is
                // copied.
                QPainter painter(&canvas);
                // Without blending the rectangle replaces what is below it, transparent pixels
                // included. The default mode would let the old canvas show through them.
                if (rows.at(i).at(8) == QLatin1String("no"))
                    painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(at, rectangle);
            }
            // The copy is taken before disposal, since a viewer shows the frame for its full
            // duration and clears it only afterwards.
            shown.append(canvas.copy());
            // Disposal clears just this frame's rectangle and not the canvas. Source mode is
            // needed because painting a transparent colour over something in the default mode
            // changes nothing.
            if (rows.at(i).at(7) == QLatin1String("background")) {
                QPainter painter(&canvas);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(QRect(at, rectangle.size()), Qt::transparent);
            }
        }
        QCOMPARE(shown.size(), frames.size());
        for (int i = 0; i < shown.size(); ++i) {
            bool sameHoles = false;
            const int difference = colourDifference(shown.at(i), frames.at(i).image, &sameHoles);
            QVERIFY2(sameHoles, qPrintable(QStringLiteral("frame %1").arg(i)));
            // More slack than the 2 levels allowed for flat colours in the GIF test, while the
            // holes must still match exactly.
            QVERIFY2(difference <= 24, qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(difference)));
        }
    }

    void stillsKeepTheFirstFrame_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("alphaKept");
        // PNG is lossless, so it must match exactly and keep the alpha. JPEG has no alpha channel,
        // so only its colours are checked, with a tolerance.
        QTest::newRow("png") << int(Encoder::Format::Png) << QByteArray("\x89PNG") << 0 << true;
        QTest::newRow("jpeg") << int(Encoder::Format::Jpeg) << QByteArray("\xFF\xD8\xFF") << 10 << false;
    }

    void stillsKeepTheFirstFrame()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, magic);
        QFETCH(int, tolerance);
        QFETCH(bool, alphaKept);

        // Red on the left, blue on the right, and one pixel of partial alpha in the blue half for
        // the alpha check.
        QImage first = squareAt(QSize(32, 32), QRect(0, 0, 16, 32), QColor(200, 30, 30), QColor(30, 30, 200));
        first.setPixel(20, 20, qRgba(0, 200, 0, 100));
        // All yellow, so a still made from the wrong frame fails clearly: its red would be 255
        // where 200 is wanted, and its blue 0.
        const QImage second = squareAt(QSize(32, 32), QRect(0, 0, 32, 32), Qt::yellow, Qt::yellow);
        const QByteArray bytes = Encoder::encode(static_cast<Encoder::Format>(format), {{first, 40}, {second, 40}});
        QVERIFY(bytes.startsWith(magic));
        const QImage back = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.size(), first.size());
        // Each sample lies well inside its half, away from the colour edge at x = 16 and from the
        // translucent pixel at (20, 20).
        QVERIFY(qAbs(qRed(back.pixel(8, 8)) - 200) <= tolerance);
        QVERIFY(qAbs(qBlue(back.pixel(24, 8)) - 200) <= tolerance);
        if (alphaKept)
            QCOMPARE(back.pixel(20, 20), qRgba(0, 200, 0, 100));
    }

    // The renderer's premultiplied frames are taken out of premultiplied form the
    // same way on every processor: the file is that of the exact straight frames.
    void premultipliedFramesAreTakenExactly_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("png") << int(Encoder::Format::Png);
        QTest::newRow("webp") << int(Encoder::Format::WebP);
    }

    void premultipliedFramesAreTakenExactly()
    {
        QFETCH(int, format);
        const auto [premultiplied, straight] = everyPremultipliedPixel();
        const auto chosen = static_cast<Encoder::Format>(format);
        const QByteArray made = Encoder::encode(chosen, {{premultiplied, 40}, {premultiplied.mirrored(), 40}});
        QVERIFY(!made.isEmpty());
        QCOMPARE(made, Encoder::encode(chosen, {{straight, 40}, {straight.mirrored(), 40}}));
    }

    void badFramesFailTheWholeEncode_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<Frames>("frames");
        // The pixels are left unset on purpose: only size and nullness matter for these rows.
        const QImage small(8, 8, QImage::Format_ARGB32);
        const QImage other(9, 8, QImage::Format_ARGB32);
        // Gives twelve rows, three for each format. The bad frame comes second, after a good one,
        // so even the still formats, which keep only the first frame, must reject the whole list.
        for (const auto &[name, format] :
             {std::pair{"jpeg", Encoder::Format::Jpeg}, std::pair{"png", Encoder::Format::Png},
              std::pair{"gif", Encoder::Format::Gif}, std::pair{"webp", Encoder::Format::WebP}}) {
            QTest::addRow("%s: no frame", name) << int(format) << Frames{};
            QTest::addRow("%s: a null frame", name) << int(format) << Frames{{small, 40}, {QImage(), 40}};
            QTest::addRow("%s: sizes differ", name) << int(format) << Frames{{small, 40}, {other, 40}};
        }
    }

    void badFramesFailTheWholeEncode()
    {
        QFETCH(int, format);
        QFETCH(Frames, frames);
        // Drives the encoder step by step and not through Encoder::encode, because the result of
        // each addFrame call is part of what is tested.
        const std::unique_ptr<Encoder> encoder = Encoder::create(static_cast<Encoder::Format>(format));
        bool allTaken = true;
        // addFrame stands left of &&, so it is called for every frame even after one was refused.
        // The other way round, the first refusal would skip the rest.
        for (const AnimationFrame &frame : frames)
            allTaken = encoder->addFrame(frame.image, frame.delayMs) && allTaken;
        // With no frames nothing was refused and allTaken stays true; in the other rows the second
        // frame must be refused.
        QCOMPARE(allTaken, frames.isEmpty());
        // The good first frame must not come out as a picture of its own: one refused frame, or
        // none at all, leaves the result empty.
        QVERIFY(encoder->finish().isEmpty());
        // Used once: nothing more is taken after finishing.
        QVERIFY(!encoder->addFrame(QImage(8, 8, QImage::Format_ARGB32), 40));
        QVERIFY(encoder->finish().isEmpty());
    }
};

// Makes the application object and runs the slots. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestEncoders)
#include "test_encoders.moc"
