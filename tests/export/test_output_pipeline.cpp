// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the program's own outputs (保存并复制's picture before it is
// encoded, the transparent sticker's PNG, every frame of the two animated
// saves), compared pixel for pixel with the pictures the same outputs made
// before they were drawn through the shared sticker pipeline.
//
// With PELMORA_RECORD_FIXTURES set the pictures are written to the fixtures
// folder instead: do that only for a change of the pictures that is meant.

#include "document/renderer.h"
#include "export/animation_frames.h"
#include "export/save_and_copy.h"
#include "export/transparent_sticker.h"
#include "kit/font_substitutions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

namespace {

const QString kMaterial = QStringLiteral(PELMORA_FIXTURES_DIR "/sticker_pixels");
const QString kFolder = QStringLiteral(PELMORA_FIXTURES_DIR "/output_pipeline");

QByteArray material(const QString &name)
{
    QFile file(kMaterial + QStringLiteral("/material_") + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no material %s", qPrintable(file.fileName()));
    return file.readAll();
}

Composition::Item pictureItem(int id, const QString &name, int left, int top, int zoom, int angle, bool flip)
{
    Composition::Item item;
    item.id = id;
    item.bytes = material(name);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = left;
    item.top = top;
    item.layer = id;
    item.zoomH = item.zoomV = zoom;
    item.angle = angle;
    item.flipH = flip;
    return item;
}

// A turned body, a flipped face that swings, a caption with an outline and
// one without: every kind of item and a motion.
Composition composition()
{
    Composition c;
    c.items.append(pictureItem(11, QStringLiteral("body"), 40, 60, 900, 20, false));
    Composition::Item face = pictureItem(12, QStringLiteral("face"), 150, 120, 600, 330, true);
    face.motion = {Composition::Motion::Kind::Sway, Composition::Motion::kFastMs};
    c.items.append(face);
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(28);
    font.setBold(true);
    Composition::Item caption;
    caption.id = Composition::kFirstCaptionId;
    caption.kind = Composition::ItemKind::Caption;
    caption.text = QStringLiteral("你好呀 Pelmora");
    caption.font = font;
    caption.colour = QColor(220, 30, 30);
    caption.outline = Composition::Outline{Qt::white, 2};
    caption.left = 90;
    caption.top = 20;
    caption.layer = 20;
    c.items.append(caption);
    caption.id = Composition::kSecondCaptionId;
    caption.text = QStringLiteral("早上好");
    caption.colour = QColor(20, 90, 200);
    caption.outline.reset();
    caption.top = 330;
    c.items.append(caption);
    return c;
}

Composition sized(std::optional<int> width, std::optional<int> height)
{
    Composition c = composition();
    c.outputSize = {width, height};
    return c;
}

struct Output
{
    QString name;
    Composition composition;
    enum { Jpeg, Sticker, Animation, TransparentAnimation } kind;
};

QList<Output> outputs()
{
    return {
        {QStringLiteral("jpeg"), sized(std::nullopt, std::nullopt), Output::Jpeg},
        {QStringLiteral("jpeg_200x100"), sized(200, 100), Output::Jpeg},
        {QStringLiteral("jpeg_150pct"), sized(-150, -150), Output::Jpeg},
        {QStringLiteral("jpeg_one_box"), sized(250, std::nullopt), Output::Jpeg},
        {QStringLiteral("sticker"), sized(std::nullopt, std::nullopt), Output::Sticker},
        {QStringLiteral("sticker_512"), sized(512, 512), Output::Sticker},
        {QStringLiteral("sticker_50pct"), sized(-50, -50), Output::Sticker},
        {QStringLiteral("gif"), sized(std::nullopt, std::nullopt), Output::Animation},
        {QStringLiteral("gif_300x300"), sized(300, 300), Output::Animation},
        {QStringLiteral("gif_transparent"), sized(std::nullopt, std::nullopt), Output::TransparentAnimation},
        {QStringLiteral("gif_transparent_120pct"), sized(-120, -120), Output::TransparentAnimation},
    };
}

// The pictures of one output, straight ARGB: one for a still, every frame of an animation.
QList<QImage> picturesOf(const Output &output)
{
    switch (output.kind) {
    case Output::Jpeg:
        return {SaveAndCopy::picture(output.composition).convertToFormat(QImage::Format_ARGB32)};
    case Output::Sticker:
        return {QImage::fromData(TransparentSticker::encodePng(TransparentSticker::picture(output.composition)), "PNG")
                    .convertToFormat(QImage::Format_ARGB32)};
    case Output::Animation:
    case Output::TransparentAnimation: {
        AnimationFrames frames(output.composition, output.kind == Output::Animation
                                                       ? AnimationFrames::Ground::Own
                                                       : AnimationFrames::Ground::Transparent);
        QList<QImage> pictures;
        while (!frames.atEnd()) {
            const AnimationFrame frame = frames.next();
            if (!frame.image.isNull())
                pictures.append(frame.image.convertToFormat(QImage::Format_ARGB32));
        }
        return pictures;
    }
    }
    return {};
}

// Every third frame of an animation is kept: enough to see every pose of the
// motion, few enough files.
constexpr int kFrameStep = 3;

}  // namespace

class TestOutputPipeline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { FontSubstitutions::install(); }
    void sameAsBefore_data();
    void sameAsBefore();
};

void TestOutputPipeline::sameAsBefore_data()
{
    QTest::addColumn<int>("index");
    const QList<Output> all = outputs();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(all[i].name)) << i;
}

void TestOutputPipeline::sameAsBefore()
{
    QFETCH(int, index);
    const Output output = outputs().at(index);
    const QList<QImage> pictures = picturesOf(output);
    QVERIFY(!pictures.isEmpty());
    const bool animated = output.kind == Output::Animation || output.kind == Output::TransparentAnimation;
    QCOMPARE(pictures.size() > 1, animated);
    const auto path = [&](int frame) {
        return kFolder + QLatin1Char('/') + output.name + (animated ? QStringLiteral("_%1").arg(frame) : QString())
            + QStringLiteral(".png");
    };
    const bool record = qEnvironmentVariableIsSet("PELMORA_RECORD_FIXTURES");
    if (record)
        QDir().mkpath(kFolder);
    for (int i = 0; i < pictures.size(); i += kFrameStep) {
        QVERIFY(!pictures[i].isNull());
        if (record) {
            QVERIFY(pictures[i].save(path(i), "PNG"));
            continue;
        }
        const QImage expected = QImage(path(i)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!expected.isNull(), qPrintable(path(i)));
        QCOMPARE(pictures[i].size(), expected.size());
        QVERIFY2(pictures[i] == expected, qPrintable(QStringLiteral("%1 differs").arg(path(i))));
    }
    // No frame more or fewer than before.
    if (animated && !record) {
        QVERIFY(QFile::exists(path((pictures.size() - 1) / kFrameStep * kFrameStep)));
        QVERIFY(!QFile::exists(path(((pictures.size() - 1) / kFrameStep + 1) * kFrameStep)));
    }
}

QTEST_MAIN(TestOutputPipeline)
#include "test_output_pipeline.moc"
