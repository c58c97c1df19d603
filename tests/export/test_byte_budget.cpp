// SPDX-License-Identifier: GPL-3.0-or-later
// The byte budget: a still sticker over its limit gives up quality (WebP,
// JPEG) or colours (PNG), then size, in few encodes, and never hands back a
// file over the limit.

#include "export/byte_budget.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

using Format = Encoder::Format;

// Soft shapes over fine noise on a transparent ground, drawn at `side`
// pixels: a picture whose bytes fall steadily with quality and colours.
QImage busy(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the ground must be cleared before the painter
    // blends onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        // Multiplying by 37 and 59 modulo 100 scatters the centres without randomness, as
        // fractions of the side so that the picture scales. For i = 3 they are 0.11 and 0.77, at
        // side 512 about (56, 394).
        QRadialGradient shade(QPointF(side * ((i * 37) % 100) / 100.0, side * ((i * 59) % 100) / 100.0), side / 3.0);
        shade.setColorAt(0, QColor::fromHsv((i * 47) % 360, 200, 250));
        // The outer stop has alpha 0, so each disc fades out and the picture holds partly
        // transparent pixels too.
        shade.setColorAt(1, QColor::fromHsv((i * 47 + 90) % 360, 220, 120, 0));
        painter.setBrush(shade);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(side * ((i * 37) % 100) / 100.0, side * ((i * 59) % 100) / 100.0), side / 3.0,
                            side / 3.5);
    }
    // Painting must be finished before the pixels are changed directly through scanLine below.
    painter.end();
    // The fixed seed gives the same noise on each call with the same side. The tests rely on it
    // when they compare a file made from a Drawer's picture with their own encode of busy(512).
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int a = qAlpha(line[x]);
            // Fully transparent pixels stay zero and use up no random number.
            if (a == 0)
                continue;
            const int n = int(random.bounded(24)) - 12;
            // Premultiplied channels may not exceed alpha, so the noise is scaled by alpha and the
            // result clamped to 0..a. With a = 128 and n = -12 the shift is -6, and a channel of 3
            // ends at 0.
            const auto c = [&](int v) { return std::clamp(v + n * a / 255, 0, a); };
            line[x] = qRgba(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])), a);
        }
    }
    return image;
}

// Draws the busy picture at `scale` of 512 and counts the drawings.
struct Drawer
{
    int side = 512;
    int calls = 0;
    QList<qreal> scales;
    QImage operator()(qreal scale)
    {
        ++calls;
        scales.append(scale);
        // Rounds to whole pixels and keeps at least one: a scale of 0.3 draws 154 pixels, from
        // 153.6.
        return busy(std::max(1, int(std::lround(side * scale))));
    }
};

ByteBudget::Outcome fitted(Format format, qint64 limit, Drawer &drawer)
{
    // The lambda holds a reference, so the calls and scales are recorded in the caller's drawer
    // even if the callable itself is copied.
    return ByteBudget::fit(format, limit, [&drawer](qreal scale) { return drawer(scale); });
}

}  // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name
// ending in _data supplies. The column names must match those in QFETCH.
class TestByteBudget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aStickerUnderItsLimitIsEncodedOnce_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("quality");
        QTest::newRow("WebP") << Format::WebP << ByteBudget::kTopQuality;
        QTest::newRow("PNG") << Format::Png << -1;
        QTest::newRow("JPEG") << Format::Jpeg << ByteBudget::kTopQuality;
    }

    void aStickerUnderItsLimitIsEncodedOnce()
    {
        QFETCH(Format, format);
        QFETCH(int, quality);
        Drawer drawer;
        // The limit is eight times the picture's 1 MiB of raw pixels, so the first encode is
        // expected to fit.
        const ByteBudget::Outcome outcome = fitted(format, 8 * 1024 * 1024, drawer);
        QVERIFY(outcome.fits);
        QCOMPARE(outcome.encodes, 1);
        QCOMPARE(drawer.calls, 1);
        QCOMPARE(outcome.quality, quality);
        QCOMPARE(outcome.colours, 0);
        QCOMPARE(outcome.scale, 1.0);
        QCOMPARE(outcome.bytes.size(), outcome.firstBytes);
        QVERIFY(ByteBudget::report(outcome).contains(QStringLiteral("不用改")));
    }

    void lossyFormatsGiveUpAsLittleQualityAsFits_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<double>("part");  // the limit, as a part of the top quality's bytes
        QTest::newRow("WebP, 70 %") << Format::WebP << 0.7;
        QTest::newRow("WebP, 55 %") << Format::WebP << 0.55;
        QTest::newRow("JPEG, 20 %") << Format::Jpeg << 0.2;
        QTest::newRow("JPEG, 60 %") << Format::Jpeg << 0.6;
    }

    void lossyFormatsGiveUpAsLittleQualityAsFits()
    {
        QFETCH(Format, format);
        QFETCH(double, part);
        const QImage picture = busy(512);
        const qint64 top = ByteBudget::encode(picture, format, ByteBudget::kTopQuality, 0).size();
        // Taking the limit from a measured size keeps the test independent of how well the codec
        // compresses. The product is truncated: 200001 bytes at 0.6 give 120000.
        const qint64 limit = qint64(top * part);
        Drawer drawer;
        const ByteBudget::Outcome outcome = fitted(format, limit, drawer);
        QVERIFY(outcome.fits);
        // The limit is exclusive: a file of exactly that many bytes counts as too large.
        QVERIFY(outcome.bytes.size() < limit);
        QCOMPARE(outcome.scale, 1.0);
        QCOMPARE(outcome.size, QSize(512, 512));
        QVERIFY(outcome.quality < ByteBudget::kTopQuality);
        // The search stops within two steps of a setting that does not fit.
        QVERIFY(ByteBudget::encode(picture, format, outcome.quality + 1, 0).size() >= limit
                || ByteBudget::encode(picture, format, outcome.quality + 2, 0).size() >= limit);
        // The model and the bisection need few encodes.
        QVERIFY2(outcome.encodes <= 6, qPrintable(QString::number(outcome.encodes)));
        // The reported quality must reproduce the returned bytes exactly, which needs both the
        // picture and the encoder to be deterministic.
        QCOMPARE(outcome.bytes, ByteBudget::encode(picture, format, outcome.quality, 0));
        QVERIFY(ByteBudget::report(outcome).contains(QStringLiteral("质量 90 → %1").arg(outcome.quality)));
    }

    void pngGivesUpColours()
    {
        const QImage picture = busy(512);
        const qint64 full = ByteBudget::encode(picture, Format::Png, -1, 0).size();
        const qint64 palette = ByteBudget::encode(picture, Format::Png, -1, 256).size();
        const qint64 fewest = ByteBudget::encode(picture, Format::Png, -1, ByteBudget::kColourFloor).size();
        // The midpoint below only forces a reduced palette if the three sizes are strictly
        // ordered. With 40000 and 100000 bytes the limit is 70000, so 256 colours are too many
        // while the floor still fits.
        QVERIFY(palette < full && fewest < palette);
        // Between the fewest colours' bytes and the full palette's.
        const qint64 limit = (fewest + palette) / 2;
        Drawer drawer;
        const ByteBudget::Outcome outcome = fitted(Format::Png, limit, drawer);
        QVERIFY(outcome.fits);
        QVERIFY(outcome.bytes.size() < limit);
        QVERIFY(outcome.colours >= ByteBudget::kColourFloor && outcome.colours < 256);
        QVERIFY2(outcome.encodes <= 8, qPrintable(QString::number(outcome.encodes)));
        const QImage back = QImage::fromData(outcome.bytes, "PNG");
        QCOMPARE(back.format(), QImage::Format_Indexed8);
        // The palette may hold fewer colours than the outcome reports, but not more.
        QVERIFY(back.colorCount() <= outcome.colours);
        QCOMPARE(back.size(), QSize(512, 512));
        QVERIFY(ByteBudget::report(outcome).contains(QStringLiteral("%1 色").arg(outcome.colours)));
    }

    void sizeGoesWhenTheFloorDoesNotFit_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("WebP") << Format::WebP;
        QTest::newRow("PNG") << Format::Png;
    }

    void sizeGoesWhenTheFloorDoesNotFit()
    {
        QFETCH(Format, format);
        const QImage picture = busy(512);
        const qint64 floor = format == Format::Png ? ByteBudget::encode(picture, format, -1, ByteBudget::kColourFloor).size()
                                                   : ByteBudget::encode(picture, format, ByteBudget::kWebpFloor, 0).size();
        // Half the bytes of the lowest setting at full size leaves shrinking as the way to fit.
        const qint64 limit = floor / 2;
        Drawer drawer;
        const ByteBudget::Outcome outcome = fitted(format, limit, drawer);
        QVERIFY(outcome.fits);
        QVERIFY(outcome.bytes.size() < limit);
        QVERIFY(outcome.scale < 1.0 && outcome.scale >= ByteBudget::kMinScale);
        // Uses the same rounding as Drawer: a scale of 0.7 must give 358 pixels, from 358.4.
        QCOMPARE(outcome.size, QSize(int(std::lround(512 * outcome.scale)), int(std::lround(512 * outcome.scale))));
        // One drawing at full size and at least one smaller.
        QVERIFY(drawer.calls >= 2);
        QCOMPARE(drawer.scales.first(), 1.0);
        QVERIFY(ByteBudget::report(outcome).contains(QStringLiteral("画面缩小到")));
    }

    void aStickerThatCannotFitGivesNoFile_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("WebP") << Format::WebP;
        QTest::newRow("PNG") << Format::Png;
        QTest::newRow("GIF") << Format::Gif;
    }

    void aStickerThatCannotFitGivesNoFile()
    {
        QFETCH(Format, format);
        Drawer drawer;
        const ByteBudget::Outcome outcome = fitted(format, 60, drawer);
        QVERIFY(!outcome.fits);
        QVERIFY(outcome.bytes.isEmpty());
        // With no file to return, the outcome still tells the smallest size reached, which cannot
        // be below the limit.
        QVERIFY(outcome.smallestBytes >= 60);
        // It went down to the smallest size before it gave up.
        QCOMPARE(drawer.scales.last(), ByteBudget::kMinScale);
        QVERIFY(ByteBudget::report(outcome).contains(QStringLiteral("没有写文件")));
    }
};

// The class with Q_OBJECT lives in this source file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestByteBudget)
#include "test_byte_budget.moc"
