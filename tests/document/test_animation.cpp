// SPDX-License-Identifier: GPL-3.0-or-later
// A composition in motion: each motion's geometry, items drawn where their
// motion has them at a moment and exactly as placed at rest, animated GIF, APNG
// and WebP pictures showing the frame of the moment, the frame budget with a
// GIF of 2,000 frames, and the length of one loop.

#include "document/composition.h"
#include "document/item_shape.h"
#include "document/motion.h"
#include "document/picture_frames.h"
#include "document/renderer.h"
#include "export/encoder.h"
#include "runtime/png_writer.h"
#include "support/test_pictures.h"

#include <QGuiApplication>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

using Kind = Composition::Motion::Kind;

// QImage leaves the pixels of a new image undefined, so the fill must cover them all. It does, and
// each pixel can then be compared with one known colour.
QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// PNG stores its integers with the highest byte first: 1 becomes 00 00 00 01. The array is made
// four bytes long beforehand because qToBigEndian writes into memory that must already exist.
QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Frames a body as a PNG chunk: length, type, body, checksum. The length counts the body alone,
// while the CRC covers type and body but not the length; a decoder may reject a chunk that mixes
// these up.
QByteArray chunk(const QByteArray &type, const QByteArray &body)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : type + body) {
        crc ^= static_cast<uchar>(c);
        // One bit per turn, lowest first. When the low bit is 1, 0u - 1u wraps to all ones and the
        // polynomial is mixed in; when it is 0 the mask is 0 and only the shift remains.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The CRC is kept inverted while it runs, so it starts at all ones and is inverted once more
    // here, as PNG asks.
    return be32(static_cast<quint32>(body.size())) + type + body + be32(~crc);
}

// Walks the chunks from just past the 8-byte signature and returns the body of the first one of
// this type, or an empty array if there is none. As only the first match counts, apng() needs PNGs
// whose pixel data sit in a single IDAT.
QByteArray chunkBody(const QByteArray &png, const QByteArray &type)
{
    // Twelve bytes are the least a chunk takes: length, type and CRC, four each. The condition
    // keeps the length and type reads inside the array.
    for (qsizetype pos = 8; pos + 12 <= png.size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + pos));
        if (png.mid(pos + 4, 4) == type)
            return png.mid(pos + 8, length);
        // Steps over the body and the twelve bytes around it: an IHDR at 8 with its 13-byte body
        // puts the next chunk at 33.
        pos += length + 12;
    }
    return {};
}

// An APNG of whole-picture frames, each replacing the one before.
QByteArray apng(const QList<AnimationFrame> &frames)
{
    // Signature and IHDR come from the first frame and stand for the whole file, so the list must
    // not be empty and later frames must share the first one's size and pixel format.
    const QByteArray first = PngWriter::encode(frames.first().image);
    QByteArray bytes = first.left(8) + chunk("IHDR", chunkBody(first, "IHDR"));
    // Frame count, then number of plays, where 0 means to repeat without end.
    bytes += chunk("acTL", be32(static_cast<quint32>(frames.size())) + be32(0));
    // One counter runs through the fcTL and fdAT chunks together, in file order. Three frames give
    // fcTL 0, fcTL 1, fdAT 2, fcTL 3, fdAT 4; the first frame's IDAT takes no number.
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const QImage &image = frames.at(i).image;
        QByteArray control = be32(sequence++) + be32(static_cast<quint32>(image.width()))
            + be32(static_cast<quint32>(image.height())) + be32(0) + be32(0);
        // Room for the delay's numerator, filled in on the next line. It is 16 bits wide, so a
        // delay can be at most 65,535 ms.
        control += QByteArray(2, '\0');
        qToBigEndian(static_cast<quint16>(frames.at(i).delayMs), control.data() + control.size() - 2);
        // The length is given because the literal holds zero bytes, at which a plain C string
        // would end. 03 e8 is 1,000, the delay's denominator.
        control += QByteArray("\x03\xe8\x00\x00", 4);  // in thousandths; no disposal, no blending
        bytes += chunk("fcTL", control);
        const QByteArray data = chunkBody(PngWriter::encode(image), "IDAT");
        // The first frame's data go into an ordinary IDAT, so the file also reads as a plain PNG
        // of that frame. Later frames use fdAT, the same data behind a sequence number.
        bytes += i == 0 ? chunk("IDAT", data) : chunk("fdAT", be32(sequence++) + data);
    }
    return bytes + chunk("IEND", QByteArray());
}

// Red for 50 ms, green for a delay too short to play (shown for 100 ms), blue for 200 ms.
const QList<AnimationFrame> kThreeFrames = {
    {flat(QSize(30, 20), Qt::red), 50},
    {flat(QSize(30, 20), Qt::green), 10},
    {flat(QSize(30, 20), Qt::blue), 200},
};

// GIF and WebP come from the program's own Encoder; any other format name gives an APNG put
// together here by apng().
QByteArray animated(const QString &format, const QList<AnimationFrame> &frames = kThreeFrames)
{
    if (format == QLatin1String("gif"))
        return Encoder::encode(Encoder::Format::Gif, frames);
    if (format == QLatin1String("webp"))
        return Encoder::encode(Encoder::Format::WebP, frames);
    return apng(frames);
}

// The item carries the encoded bytes beside the decoded picture. The bytes hold the whole
// animation, while the decoded picture is a single image.
Composition::Item pictureItem(int id, const QByteArray &bytes, int left, int top)
{
    Composition::Item item;
    item.id = id;
    item.kind = Composition::ItemKind::Picture;
    item.bytes = bytes;
    item.picture = Composition::decodePicture(bytes);
    item.left = left;
    item.top = top;
    return item;
}

// Every caption made here has the same id, so a composition should take only one of them. The font
// is sized in pixels, which keeps the caption's size apart from the screen's resolution.
Composition::Item captionItem(const QString &text, int left, int top)
{
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = text;
    caption.font.setPixelSize(30);
    caption.font.setBold(true);
    caption.colour = Qt::darkMagenta;
    caption.left = left;
    caption.top = top;
    return caption;
}

// A picture with four coloured quarters: any turn, shift or scale shows.
QImage quarters(int side)
{
    // The image starts undefined, so the four rectangles must cover it without a gap. The right
    // and lower ones take side - side / 2 for that reason: an odd side of 81 splits into 40 and
    // 41.
    QImage image(side, side, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, side / 2, side / 2, Qt::red);
    painter.fillRect(side / 2, 0, side - side / 2, side / 2, Qt::blue);
    painter.fillRect(0, side / 2, side / 2, side - side / 2, Qt::green);
    painter.fillRect(side / 2, side / 2, side - side / 2, side - side / 2, Qt::yellow);
    return image;
}

// Compares channel by channel with the limit included, so 247 passes against 255 and 246 does not.
// Alpha counts too: a transparent pixel never matches a colour from qRgb, whose alpha is 255.
bool near(QRgb a, QRgb b, int tolerance = 8)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table of rows for the slot of the same name, which then runs once per row and reads
// its values with QFETCH, so the names must stay paired.
class TestAnimation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void motionsAreAtRestAtWholePeriods_data();
    void motionsAreAtRestAtWholePeriods();
    void motionGeometry_data();
    void motionGeometry();
    void shakeStaysWithinAFewPixels();
    void movingItemsAreDrawnWhereTheirMotionHasThem_data();
    void movingItemsAreDrawnWhereTheirMotionHasThem();
    void aStillCompositionIsTheSameAtEveryMoment();
    void spinTurnsTheKeptPicture();
    void animatedPicturesShowTheFrameOfTheMoment_data();
    void animatedPicturesShowTheFrameOfTheMoment();
    void framesFollowZoomTurnAndFlip();
    void aLongGifStaysWithinTheBudgetAndIsShared();
    void framesOfRemovedPicturesAreLetGo();
    void aSeparateStoreDecodesApartWithinOneBudget();
    void framesShownWithoutWaitingComeFromTheStoresThread();
    void loopLength_data();
    void loopLength();
};

void TestAnimation::motionsAreAtRestAtWholePeriods_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<qint64>("timeMs");
    const QList<std::pair<const char *, Kind>> kinds = {
        {"shake", Kind::Shake},     {"spin", Kind::Spin}, {"bounce", Kind::Bounce},
        {"breathe", Kind::Breathe}, {"sway", Kind::Sway}, {"blink", Kind::Blink},
    };
    for (const auto &[name, kind] : kinds) {
        for (const int period : {Composition::Motion::kFastMs, Composition::Motion::kSlowMs}) {
            // A count of -1 puts the moment before zero, where a plain remainder would be
            // negative. With a period of 1,000 ms the rows fall at 0, 1,000, 3,000 and -1,000 ms.
            for (const qint64 periods : {0, 1, 3, -1}) {
                QTest::addRow("%s %d ms, %lld periods", name, period, periods) << kind << period << periods * period;
            }
        }
    }
}

// The second check looks three fifths into a period rather than half: sway leans right at a
// quarter and left at three quarters, so it passes through upright in between. At three fifths a
// spin stands at 216 degrees.
void TestAnimation::motionsAreAtRestAtWholePeriods()
{
    QFETCH(Kind, kind);
    QFETCH(int, periodMs);
    QFETCH(qint64, timeMs);
    const QRectF rect(10, 20, 40, 60);
    const MotionPose pose = MotionPose::at({kind, periodMs}, rect, timeMs);
    QVERIFY(pose.atRest());
    // And just off the whole period it has moved.
    QVERIFY(!MotionPose::at({kind, periodMs}, rect, timeMs + periodMs * 3 / 5).atRest());
}

void TestAnimation::motionGeometry_data()
{
    // The item is drawn in (10, 20, 40 x 60): centre (30, 50), bottom centre (30, 80).
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("timeMs");  // of a 1,000 ms period
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected");
    QTest::addColumn<qreal>("opacity");
    const QPointF centre(30, 50);
    const QPointF topCentre(30, 20);
    const QPointF corner(10, 20);
    // The expected sway points are worked out from the constant, so they follow a change of the
    // angle. The top centre lies 60 above the foot, the item's height, and swings on a circle of
    // that radius.
    const double sway = qDegreesToRadians(MotionPose::kSwayDegrees);

    // With y growing downwards the spin is clockwise on screen: the point 30 above the centre (30,
    // 50) lands 30 to its right, at (60, 50).
    QTest::newRow("spin a quarter: the top goes right")
        << Kind::Spin << qint64(250) << topCentre << QPointF(60, 50) << 1.0;
    // 1,500 ms is one and a half periods, so this row also checks that whole turns drop out.
    QTest::newRow("spin half: upside down") << Kind::Spin << qint64(1500) << topCentre << QPointF(30, 80) << 1.0;
    QTest::newRow("spin keeps the centre") << Kind::Spin << qint64(370) << centre << centre << 1.0;
    // Highest halfway, a quarter of its height up; three quarters of that a quarter through.
    QTest::newRow("bounce at the top") << Kind::Bounce << qint64(500) << corner << QPointF(10, 5) << 1.0;
    // The full rise is 60 / 4 = 15. Three quarters of it is 11.25, and 20 - 11.25 = 8.75; falling
    // at 750 ms passes the same height.
    QTest::newRow("bounce rising") << Kind::Bounce << qint64(250) << corner << QPointF(10, 8.75) << 1.0;
    QTest::newRow("bounce falling") << Kind::Bounce << qint64(750) << corner << QPointF(10, 8.75) << 1.0;
    // Largest halfway: a tenth bigger about the centre.
    QTest::newRow("breathe in full") << Kind::Breathe << qint64(500) << corner << QPointF(8, 17) << 1.0;
    // Half of the tenth is 1.05. The corner lies (-20, -30) from the centre, which grows to (-21,
    // -31.5), and so comes to (9, 18.5).
    QTest::newRow("breathe halfway in") << Kind::Breathe << qint64(250) << corner << QPointF(9, 18.5) << 1.0;
    QTest::newRow("breathe keeps the centre") << Kind::Breathe << qint64(400) << centre << centre << 1.0;
    // Swaying about the bottom centre, furthest right a quarter through, left at three quarters.
    QTest::newRow("sway right") << Kind::Sway << qint64(250) << topCentre
                                << QPointF(30 + 60 * std::sin(sway), 80 - 60 * std::cos(sway)) << 1.0;
    QTest::newRow("sway left") << Kind::Sway << qint64(750) << topCentre
                               << QPointF(30 - 60 * std::sin(sway), 80 - 60 * std::cos(sway)) << 1.0;
    QTest::newRow("sway keeps its foot") << Kind::Sway << qint64(250) << QPointF(30, 80) << QPointF(30, 80) << 1.0;
    QTest::newRow("blink shown") << Kind::Blink << qint64(300) << corner << corner << 1.0;
    QTest::newRow("blink hidden") << Kind::Blink << qint64(700) << corner << corner << 0.0;
    // The last millisecond of the period: the item comes back only at the whole period, not
    // shortly before it.
    QTest::newRow("blink hidden to the end") << Kind::Blink << qint64(999) << corner << corner << 0.0;
}

void TestAnimation::motionGeometry()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, timeMs);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);
    QFETCH(qreal, opacity);
    const MotionPose pose = MotionPose::at({kind, 1000}, QRectF(10, 20, 40, 60), timeMs);
    // The transform works in the item's own drawing coordinates with the pivot already in it, so a
    // point maps straight to where it is drawn.
    const QPointF got = pose.transform.map(point);
    QVERIFY2(std::hypot(got.x() - expected.x(), got.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("(%1, %2)").arg(got.x()).arg(got.y())));
    QCOMPARE(pose.opacity, opacity);
}

// Samples one 500 ms period at 100 moments. The limit holds for each axis by itself, so a diagonal
// shift may be longer than kShakePixels. A turn or a change of scale would show in the size of the
// mapped rectangle.
void TestAnimation::shakeStaysWithinAFewPixels()
{
    const QRectF rect(10, 20, 40, 60);
    qreal furthest = 0;
    for (qint64 t = 0; t < 500; t += 5) {
        const MotionPose pose = MotionPose::at({Kind::Shake, 500}, rect, t);
        // A jitter only moves: the size stays.
        const QRectF moved = pose.transform.mapRect(rect);
        QCOMPARE(moved.size(), rect.size());
        QCOMPARE(pose.opacity, 1.0);
        const QPointF shift = moved.topLeft() - rect.topLeft();
        QVERIFY(std::abs(shift.x()) <= MotionPose::kShakePixels + 1e-9);
        QVERIFY(std::abs(shift.y()) <= MotionPose::kShakePixels + 1e-9);
        furthest = std::max(furthest, std::hypot(shift.x(), shift.y()));
    }
    // Without this a shake that never moved would pass all the checks above.
    QVERIFY(furthest >= 2);
}

void TestAnimation::movingItemsAreDrawnWhereTheirMotionHasThem_data()
{
    QTest::addColumn<Composition::ItemKind>("itemKind");
    QTest::addColumn<Kind>("kind");
    const QList<std::pair<const char *, Kind>> kinds = {
        {"shake", Kind::Shake},     {"spin", Kind::Spin}, {"bounce", Kind::Bounce},
        {"breathe", Kind::Breathe}, {"sway", Kind::Sway}, {"blink", Kind::Blink},
    };
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("picture %s", name) << Composition::ItemKind::Picture << kind;
        QTest::addRow("caption %s", name) << Composition::ItemKind::Caption << kind;
        QTest::addRow("notice card %s", name) << Composition::ItemKind::NoticeCard << kind;
    }
}

// Draws the same item once without and once with a motion and compares the two: equal at rest,
// different in between, with all ink inside the bounds the pose predicts.
void TestAnimation::movingItemsAreDrawnWhereTheirMotionHasThem()
{
    QFETCH(Composition::ItemKind, itemKind);
    QFETCH(Kind, kind);
    Composition still;
    Composition::Item item = itemKind == Composition::ItemKind::Caption
        ? captionItem(QStringLiteral("动起来"), 120, 150)
        : pictureItem(11, TestPictures::png(quarters(80)), 150, 150);
    // The notice card is the picture item with only its kind changed, so it has the same bytes and
    // place.
    if (itemKind == Composition::ItemKind::NoticeCard)
        item.kind = itemKind;
    // The picture and the card are tilted, which shows that a motion is added to the item's own
    // angle rather than replacing it.
    item.angle = itemKind == Composition::ItemKind::Caption ? 0 : 20;
    still.items << item;
    Composition moving = still;
    moving.items[0].motion = {kind, Composition::Motion::kMediumMs};

    const QImage placed = Renderer::render(still, still.canvasSize, Qt::white);
    // At rest the motion leaves the picture untouched, to the byte.
    QCOMPARE(Renderer::render(moving, moving.canvasSize, Qt::white), placed);
    // 3,000 and 1,000 ms must be whole multiples of kMediumMs and the 600 ms used below must not
    // be. A change of that constant means choosing these moments anew.
    QCOMPARE(Renderer::render(moving, moving.canvasSize, Qt::white, 3000), placed);
    QCOMPARE(Renderer::render(moving, moving.canvasSize, Qt::transparent, 1000),
             Renderer::render(still, still.canvasSize, Qt::transparent));
    // Between, it has moved: the picture differs, drawn where the pose puts the item.
    const QImage at = Renderer::render(moving, moving.canvasSize, Qt::white, 600);
    QVERIFY(at != placed);
    const ItemShape shape(item);
    const MotionPose pose = MotionPose::at(moving.items[0].motion, QRectF(shape.rect()), 600);
    // The pose is computed from the item's rect, but what it moves is the painted area, so that is
    // what is mapped. One pixel is added on each side for smoothed edges, and the shift by the
    // area's corner turns item coordinates into canvas coordinates.
    const QRect reach =
        pose.transform.mapRect(shape.paintedRect()).adjusted(-1, -1, 1, 1).translated(still.area.topLeft());
    int inked = 0;
    for (int y = 0; y < at.height(); ++y) {
        for (int x = 0; x < at.width(); ++x) {
            // Only exact white counts as empty, so even a faint edge pixel is ink and must lie
            // within reach.
            if (at.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            QVERIFY2(reach.contains(x, y), qPrintable(QStringLiteral("ink at (%1, %2)").arg(x).arg(y)));
            ++inked;
        }
    }
    // Hidden, nothing is drawn; otherwise the item is drawn whole.
    if (kind == Kind::Blink)
        QCOMPARE(inked, 0);
    else
        QVERIFY(inked > 100);
}

// Zoom, turn and flip are combined so that the time is shown to have no effect on a placement that
// needs resampling. The images must be equal to the bit, also for a moment before zero.
void TestAnimation::aStillCompositionIsTheSameAtEveryMoment()
{
    Composition composition;
    Composition::Item picture = pictureItem(11, TestPictures::png(quarters(90)), 40, 60);
    picture.zoomH = 1300;
    picture.angle = 45;
    picture.flipV = true;
    composition.items << picture << captionItem(QStringLiteral("不动"), 100, 300);
    QVERIFY(!Renderer::moves(composition));
    const QImage first = Renderer::render(composition, QSize(300, 300), Qt::white);
    for (const qint64 t : {1, 250, 1234, 5999, -40})
        QCOMPARE(Renderer::render(composition, QSize(300, 300), Qt::white, t), first);
}

// A turn of a quarter carries the picture's quarters round: what was top-left
// (red) is top-right at a quarter of the period.
void TestAnimation::spinTurnsTheKeptPicture()
{
    Composition composition;
    Composition::Item item = pictureItem(11, TestPictures::png(quarters(100)), 100, 100);
    item.motion = {Kind::Spin, 2000};
    composition.items << item;
    const QImage turned = Renderer::render(composition, composition.canvasSize, Qt::white, 500);
    const QPoint origin = composition.area.topLeft();
    // The item spans 100 to 200 and turns about (150, 150). Red's middle (125, 125) lies (-25,
    // -25) from there and goes to (25, -25), which is (175, 125). The probes sit in the middle of
    // the quarters, away from blended edges, so exact colours can be asked for.
    QCOMPARE(turned.pixel(origin + QPoint(175, 125)), qRgb(255, 0, 0));    // red, was top-left
    QCOMPARE(turned.pixel(origin + QPoint(175, 175)), qRgb(0, 0, 255));    // blue, was top-right
    QCOMPARE(turned.pixel(origin + QPoint(125, 175)), qRgb(255, 255, 0));  // yellow, was bottom-right
    QCOMPARE(turned.pixel(origin + QPoint(125, 125)), qRgb(0, 255, 0));    // green, was bottom-left
}

void TestAnimation::animatedPicturesShowTheFrameOfTheMoment_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("GIF") << QStringLiteral("gif");
    QTest::newRow("APNG") << QStringLiteral("apng");
    QTest::newRow("WebP") << QStringLiteral("webp");
}

void TestAnimation::animatedPicturesShowTheFrameOfTheMoment()
{
    QFETCH(QString, format);
    const QByteArray bytes = animated(format);
    QVERIFY(PictureFrames::mayAnimate(bytes));
    Composition composition;
    composition.items << pictureItem(11, bytes, 50, 50);
    // The item's picture is the first frame, for stills and hit tests.
    QVERIFY(near(composition.items[0].picture.pixel(5, 5), qRgb(255, 0, 0)));
    QVERIFY(Renderer::moves(composition));
    // 50 + 100 + 200: the 10 ms frame counts with the 100 ms it is shown for.
    QCOMPARE(Renderer::loopMs(composition), qint64(350));

    const QPoint probe = composition.area.topLeft() + QPoint(65, 60);
    // A frame begins exactly at its start moment: 49 is still red, 50 is green. Later moments wrap
    // at 350 ms: 2,860 is 8 loops and 60 ms, so green; 3,000 leaves 200, so blue; 3,170 is 9 loops
    // and 20 ms, so red.
    const QList<std::pair<qint64, QRgb>> moments = {
        {0, qRgb(255, 0, 0)},    {49, qRgb(255, 0, 0)},   {50, qRgb(0, 255, 0)},   {149, qRgb(0, 255, 0)},
        {150, qRgb(0, 0, 255)},  {349, qRgb(0, 0, 255)},  {350, qRgb(255, 0, 0)},  {400, qRgb(0, 255, 0)},
        {2860, qRgb(0, 255, 0)}, {3000, qRgb(0, 0, 255)}, {3170, qRgb(255, 0, 0)},
    };
    for (const auto &[t, colour] : moments) {
        const QImage picture = Renderer::render(composition, composition.canvasSize, Qt::white, t);
        QVERIFY2(near(picture.pixel(probe), colour),
                 qPrintable(QStringLiteral("%1 ms: %2").arg(t).arg(picture.pixel(probe), 8, 16)));
        // Only the item's own place is drawn.
        QCOMPARE(picture.pixel(composition.area.topLeft() + QPoint(85, 60)), qRgb(255, 255, 255));
    }
}

void TestAnimation::framesFollowZoomTurnAndFlip()
{
    // Left half one colour, right half another, in every frame: a flip shows.
    const auto halves = [](QColor left, QColor right) {
        QImage image = flat(QSize(40, 20), left);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is returned.
        QPainter(&image).fillRect(20, 0, 20, 20, right);
        return image;
    };
    const QByteArray gif =
        Encoder::encode(Encoder::Format::Gif, {{halves(Qt::red, Qt::blue), 100}, {halves(Qt::green, Qt::yellow), 100}});
    Composition composition;
    Composition::Item item = pictureItem(11, gif, 100, 100);
    // Zooms are in thousandths: 40 x 3 = 120 wide and, with 2000 below, 20 x 2 = 40 high.
    item.zoomH = 3000;  // 120 x 40
    item.zoomV = 2000;
    item.flipH = true;
    composition.items << item;
    const ItemShape shape(item);
    QCOMPARE(shape.rect(), QRect(100, 100, 120, 40));
    const QPoint origin = composition.area.topLeft();
    const QImage first = Renderer::render(composition, composition.canvasSize, Qt::white, 0);
    const QImage second = Renderer::render(composition, composition.canvasSize, Qt::white, 150);
    // Flipped, the left end shows each frame's right half: blue at 0 ms, yellow at 150 ms, which
    // falls in the second frame.
    QVERIFY(near(first.pixel(origin + QPoint(110, 120)), qRgb(0, 0, 255)));
    QVERIFY(near(second.pixel(origin + QPoint(110, 120)), qRgb(255, 255, 0)));
    QVERIFY(near(second.pixel(origin + QPoint(210, 120)), qRgb(0, 255, 0)));
    // The item covers x from 100 to 219 and y from 100 to 139, so this probe and the next lie just
    // past its right and bottom edges.
    QCOMPARE(second.pixel(origin + QPoint(225, 120)), qRgb(255, 255, 255));
    QCOMPARE(second.pixel(origin + QPoint(110, 145)), qRgb(255, 255, 255));

    // Turned a quarter, the frame stands in the turned bounds.
    composition.items[0].angle = 90;
    // The flip is taken off so that the turn alone decides the result: clockwise by a quarter, the
    // left half (green) comes to the top and the right half (yellow) to the bottom.
    composition.items[0].flipH = false;
    const QRect turned = ItemShape(composition.items[0]).rect();
    QCOMPARE(turned.size(), QSize(40, 120));
    const QImage upright = Renderer::render(composition, composition.canvasSize, Qt::white, 150);
    QVERIFY(near(upright.pixel(origin + turned.center() - QPoint(0, 40)), qRgb(0, 255, 0)));
    QVERIFY(near(upright.pixel(origin + turned.center() + QPoint(0, 40)), qRgb(255, 255, 0)));
}

void TestAnimation::aLongGifStaysWithinTheBudgetAndIsShared()
{
    // 2,000 frames of 128 x 128, each its own colour, 40 ms each: 125 MiB
    // decoded, about twice what a composition may hold.
    constexpr int kFrames = 2000;
    constexpr int kDelayMs = 40;
    // Red counts to 255 and green steps by 30 each time red starts over, so no two frames are
    // alike. Frame 1,999 is 7 x 256 + 207 and gets (207, 210, 77).
    const auto colourOf = [](int i) { return qRgb(i % 256, (i / 256) * 30, 77); };
    const std::unique_ptr<Encoder> encoder = Encoder::create(Encoder::Format::Gif);
    for (int i = 0; i < kFrames; ++i)
        QVERIFY(encoder->addFrame(flat(QSize(128, 128), colourOf(i)), kDelayMs));
    const QByteArray gif = encoder->finish();
    QVERIFY(!gif.isEmpty());

    Composition composition;
    composition.canvasSize = QSize(140, 140);
    composition.area = QRect(0, 0, 140, 140);
    composition.items << pictureItem(11, gif, 6, 6);
    QCOMPARE(Renderer::loopMs(composition), Renderer::kMaxLoopMs);  // 80 s, capped
    const PictureFrames &frames = *composition.frames;
    // Makes sure the test really strains the budget: the frames come to 131,072,000 bytes, which
    // must be more than one and a half times what may be held.
    QVERIFY(qint64(128) * 128 * 4 * kFrames > frames.budgetBytes() * 3 / 2);

    // A copy shares the frames the original decodes.
    const Composition copy = composition;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kFrames; ++i) {
            // Even frames are drawn through the original and odd ones through the copy, so both
            // feed and use the one store.
            const Composition &drawn = i % 2 ? copy : composition;
            // The 5 ms land inside the frame's 40 ms rather than on its edge. The last moments lie
            // beyond the capped loop length: the cap shortens what loopMs reports, not the
            // picture's own run.
            const QImage picture = Renderer::render(drawn, drawn.canvasSize, Qt::white, qint64(i) * kDelayMs + 5);
            // Colours are compared for every 89th frame and the last, but the budget is checked
            // after each one. The second pass goes back to frame 0 with the store already full.
            if (i % 89 == 0 || i == kFrames - 1)
                QCOMPARE(picture.pixel(70, 70), colourOf(i));
            QVERIFY(frames.heldBytes() <= frames.budgetBytes());
        }
    }
    QCOMPARE(copy.frames.get(), composition.frames.get());
    // The lower limit shows that the budget is put to use: at most two frames' worth, 131,072
    // bytes, may stay free.
    QVERIFY(frames.heldBytes() >= frames.budgetBytes() - 2 * 128 * 128 * 4);
    // Frames past the budget still come, out of order as well.
    for (const int i : {1999, 3, 1500, 1024})
        QCOMPARE(Renderer::render(composition, composition.canvasSize, Qt::white, qint64(i) * kDelayMs).pixel(70, 70),
                 colourOf(i));
}

void TestAnimation::framesOfRemovedPicturesAreLetGo()
{
    Composition composition;
    composition.items << pictureItem(11, animated(QStringLiteral("gif")), 10, 10);
    const qint64 frameBytes = 30 * 20 * 4;
    // 60 ms falls in the green frame and 200 ms in the blue one. The red frame before them was
    // never asked for and does not count among those held.
    for (const qint64 t : {60, 200})
        Renderer::render(composition, composition.canvasSize, Qt::white, t);
    QCOMPARE(composition.frames->heldBytes(), 2 * frameBytes);

    // The GIF removed and a WebP placed: only the WebP's frame is held.
    const Composition earlier = composition;
    // Only this composition's list is emptied; the copy still has the GIF item, and both use the
    // same store.
    composition.items.clear();
    composition.items << pictureItem(12, animated(QStringLiteral("webp")), 10, 10);
    Renderer::render(composition, composition.canvasSize, Qt::white, 60);
    // Drawing lets go of the frames of pictures the drawn composition no longer has. Had the GIF's
    // two stayed, three frames would be held here.
    QCOMPARE(composition.frames->heldBytes(), frameBytes);

    // Back to the GIF (an undo): its frames come again.
    const QPoint probe = earlier.area.topLeft() + QPoint(25, 20);
    // The probe is the middle of the 30 x 20 item at (10, 10).
    QVERIFY(near(Renderer::render(earlier, earlier.canvasSize, Qt::white, 60).pixel(probe), qRgb(0, 255, 0)));
    QVERIFY(near(Renderer::render(earlier, earlier.canvasSize, Qt::white, 200).pixel(probe), qRgb(0, 0, 255)));
    QCOMPARE(earlier.frames->heldBytes(), 2 * frameBytes);
}

// `count` frames of 40 ms, 32 x 32, each flat in a colour of its own.
static QList<AnimationFrame> colourFrames(int count)
{
    QList<AnimationFrame> frames;
    // The steps are odd, so in each channel the values do not repeat within 256 frames, and
    // neighbours differ by far more than the tolerance of near(): frame 1 is (37, 91, 202), frame
    // 2 is (74, 182, 149).
    for (int i = 0; i < count; ++i)
        frames.append({flat(QSize(32, 32), qRgb((i * 37) % 256, (i * 91) % 256, 255 - (i * 53) % 256)), 40});
    return frames;
}

// Two stores read the same GIF. Decoding and its count belong to each store alone, while the
// budget of four frames is shared between them.
void TestAnimation::aSeparateStoreDecodesApartWithinOneBudget()
{
    const QList<AnimationFrame> source = colourFrames(10);
    const QByteArray gif = Encoder::encode(Encoder::Format::Gif, source);
    const qint64 frameBytes = 32 * 32 * 4;
    PictureFrames playing(4 * frameBytes);
    std::shared_ptr<PictureFrames> exporting = playing.separateStore();
    QCOMPARE(exporting->budgetBytes(), playing.budgetBytes());
    QCOMPARE(exporting->durationMs(gif), playing.durationMs(gif));

    for (const int i : {7, 8, 9})
        QCOMPARE(playing.frameAt(gif, i * 40).index, i);
    // Only the frames asked for are kept; 1 to 6, decoded on the way, are not.
    QCOMPARE(playing.heldBytes(), 3 * frameBytes);
    const qint64 decodedForPlaying = playing.framesDecoded();
    QCOMPARE(decodedForPlaying, 10);  // 0 when opened, then 1 to 9 on the way to 7

    // The separate store goes through the frames from the first with a decoder
    // of its own: each once, none again for the other, and room for one frame
    // left in the budget.
    for (int i = 1; i < source.size(); ++i) {
        const PictureFrames::Frame frame = exporting->frameAt(gif, i * 40 + 5);
        QCOMPARE(frame.index, i);
        QVERIFY(near(frame.picture.pixel(10, 10), source.at(i).image.pixel(10, 10)));
    }
    QCOMPARE(exporting->framesDecoded(), 10);
    // heldBytes counts this store's frames only: the first store has three of the four places,
    // which leaves one here, however many frames pass through.
    QCOMPARE(exporting->heldBytes(), frameBytes);
    QCOMPARE(playing.framesDecoded(), decodedForPlaying);
    // Frame 8 is still held by the first store, so it comes back without decoding, as the
    // unchanged count on the next line shows.
    QCOMPARE(playing.frameAt(gif, 8 * 40).picture.pixel(10, 10), exporting->frameAt(gif, 8 * 40).picture.pixel(10, 10));
    QCOMPARE(playing.framesDecoded(), decodedForPlaying);

    // Gone, it leaves its room to the other.
    exporting.reset();
    // With 7, 8 and 9 held, frames 1 and 2 would make five. The store may now use all four places,
    // and stops there.
    playing.frameAt(gif, 40);
    playing.frameAt(gif, 80);
    QCOMPARE(playing.heldBytes(), 4 * frameBytes);
}

// While a NoWaiting object lives, frameAt may return another frame than the one of the moment, so
// the caller must look at the index. The steps are ordered, as each starts from where the decoder
// stood after the one before.
void TestAnimation::framesShownWithoutWaitingComeFromTheStoresThread()
{
    const QList<AnimationFrame> source = colourFrames(30);
    const QByteArray gif = Encoder::encode(Encoder::Format::Gif, source);
    PictureFrames frames(0);  // keeps nothing: a frame shows only as decoded
    const auto colourAt = [&source](int index) { return source.at(index).image.pixel(10, 10); };
    {
        const PictureFrames::NoWaiting noWaiting;
        // The frame that follows the last one decoded is decoded at once.
        const PictureFrames::Frame next = frames.frameAt(gif, 40);
        QCOMPARE(next.index, 1);
        QVERIFY(near(next.picture.pixel(10, 10), colourAt(1)));
        // Frame 0 on opening and frame 1 for the call.
        QCOMPARE(frames.framesDecoded(), 2);

        // One far off is left to the store's thread: the frame at hand shows.
        const PictureFrames::Frame late = frames.frameAt(gif, 25 * 40);
        QCOMPARE(late.index, 1);
        QCOMPARE(late.picture, next.picture);
        PictureFrames::Frame shown;
        // Each try calls frameAt again and keeps its result in shown, which the colour check then
        // uses. The inner parentheses hold the assignment and the index test together as one
        // condition.
        QTRY_VERIFY_WITH_TIMEOUT((shown = frames.frameAt(gif, 25 * 40)).index == 25, 30000);
        QVERIFY(near(shown.picture.pixel(10, 10), colourAt(25)));
        // The decoder went on from where it was, each frame once.
        QCOMPARE(frames.framesDecoded(), 26);

        // Back to a frame before the decoder's: it starts over, on its own thread.
        QCOMPARE(frames.frameAt(gif, 3 * 40).index, 25);
        QTRY_VERIFY_WITH_TIMEOUT((shown = frames.frameAt(gif, 3 * 40)).index == 3, 30000);
        QVERIFY(near(shown.picture.pixel(10, 10), colourAt(3)));
    }
    // Waiting again, the call decodes the frame of the moment itself.
    const PictureFrames::Frame waited = frames.frameAt(gif, 12 * 40);
    // The NoWaiting object ended with the block, so the first call must already return frame 12,
    // with no retrying.
    QCOMPARE(waited.index, 12);
    QVERIFY(near(waited.picture.pixel(10, 10), colourAt(12)));
}

// The loop is the least common multiple of the motions' periods and the pictures' full runs, up to
// a cap; 0 means that nothing moves.
void TestAnimation::loopLength_data()
{
    QTest::addColumn<QList<int>>("periods");      // the items' motions' periods; 0 stands still
    QTest::addColumn<QList<int>>("frameDelays");  // an animated picture's delays; empty for none
    QTest::addColumn<qint64>("loop");
    QTest::addColumn<bool>("moves");
    QTest::newRow("nothing moves") << QList<int>{0, 0} << QList<int>{} << qint64(0) << false;
    QTest::newRow("one motion") << QList<int>{0, 500} << QList<int>{} << qint64(500) << true;
    QTest::newRow("motions of every speed") << QList<int>{500, 1000, 2000} << QList<int>{} << qint64(2000) << true;
    QTest::newRow("a picture alone") << QList<int>{} << QList<int>{100, 150} << qint64(250) << true;
    QTest::newRow("a picture and a motion") << QList<int>{1000} << QList<int>{100, 150} << qint64(1000) << true;
    QTest::newRow("short delays lengthened") << QList<int>{} << QList<int>{10, 10, 10} << qint64(300) << true;
    // The picture runs 300 ms and the motion 500 ms; they first end together at 1,500.
    QTest::newRow("least common multiple") << QList<int>{500} << QList<int>{100, 200} << qint64(1500) << true;
    // 2,000 and 700 ms meet only at 14,000 ms, which is beyond the cap.
    QTest::newRow("capped") << QList<int>{2000} << QList<int>{300, 400} << Renderer::kMaxLoopMs << true;
    // A GIF of one frame stands still, whatever delay it carries.
    QTest::newRow("a still GIF") << QList<int>{0} << QList<int>{100} << qint64(0) << false;
}

void TestAnimation::loopLength()
{
    QFETCH(QList<int>, periods);
    QFETCH(QList<int>, frameDelays);
    QFETCH(qint64, loop);
    QFETCH(bool, moves);
    Composition composition;
    int id = Composition::kFirstPlacementId;
    for (const int period : periods) {
        Composition::Item item = pictureItem(id++, TestPictures::filledPng(10, 10, Qt::red), 10, 10);
        // A period of 0 leaves the item's motion at its default, which stands still.
        if (period > 0)
            item.motion = {Kind::Sway, period};
        composition.items << item;
    }
    if (!frameDelays.isEmpty()) {
        QList<AnimationFrame> frames;
        // The size is read before the frame is appended, so the hues run 0, 40, 80 and each frame
        // differs from the one before.
        for (const int delay : frameDelays)
            frames.append({flat(QSize(10, 10), QColor::fromHsv(int(frames.size()) * 40, 255, 255)), delay});
        composition.items << pictureItem(id++, Encoder::encode(Encoder::Format::Gif, frames), 30, 30);
    }
    QCOMPARE(Renderer::loopMs(composition), loop);
    QCOMPARE(Renderer::moves(composition), moves);
}

// The macro creates the Qt application object before any test runs, which drawing captions with
// fonts needs. The moc file is included here because the Q_OBJECT class is declared in a source
// file, not a header.
QTEST_MAIN(TestAnimation)
#include "test_animation.moc"
