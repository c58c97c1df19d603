// SPDX-License-Identifier: GPL-3.0-or-later
#include "shipped_templates.h"

#include <QFile>
#include <QFontMetrics>

#include <optional>

namespace {

using Kind = Composition::Motion::Kind;

// Where a body's face lies in its picture (the art generator's head, 120 px across).
constexpr QPointF kHeadCentre{130, 100};
// Measured in unscaled picture pixels, like kHeadCentre; make() multiplies both by the body's zoom
// before placing the face.
constexpr qreal kFaceSide = 120;

// A picture laid over the bodies. recipes() fills these structs by position, so reordering the
// fields would change what its tables mean.
struct Prop
{
    QString file;  // under face/道具
    // Canvas position of the picture's middle; make() turns it into the top-left corner that an
    // item stores.
    QPoint centre;
    // Thousandths of the picture's own size, so 600 draws it at 0.6.
    int zoom = 600;
    Kind motion = Kind::None;
};

struct Body
{
    QString species;  // a folder of body/
    // May be negative: a body in "cuddle" starts at x = -20.
    QPoint at;        // top-left on the canvas
    int zoom = 1100;
    // Moves only the face; make() sets no motion on the body item.
    Kind faceMotion = Kind::None;
};

// An empty slot label makes a caption that is no slot, while a label with empty words still makes
// a slot, one with no default text.
struct Text
{
    QString slot;
    QString words;
};

struct Recipe
{
    QString key;
    QString name;
    QStringList keywords;
    QList<Body> bodies;
    QList<Prop> props;
    QList<Text> texts;  // one to three: the captions, then nothing more (captions are the text items)
    // Shared by the face and prop motions of the recipe; entries that leave it out get this medium
    // period.
    int period = Composition::Motion::kMediumMs;
};

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// judge by the decoded picture.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a picture item that holds both the file's bytes and the decoded image. Gives nullopt when
// decoding yields a null image, which make() passes on as failure of the whole template.
std::optional<Composition::Item> picture(const QString &path, int id, int layer, QPoint topLeft, int zoom)
{
    Composition::Item item;
    item.id = id;
    item.kind = Composition::ItemKind::Picture;
    item.bytes = read(path);
    item.picture = Composition::decodePicture(item.bytes);
    if (item.picture.isNull())
        return std::nullopt;
    // Keeps only the part after the last slash, such as "01.png", so the item does not carry the
    // path of the source root.
    item.source = path.section(QLatin1Char('/'), -1);
    item.left = topLeft.x();
    item.top = topLeft.y();
    item.layer = layer;
    item.zoomH = item.zoomV = zoom;
    return item;
}

// The size is in pixels rather than points, so it does not depend on the screen's resolution.
// caption() measures with this font, so the family it resolves to on the machine affects where
// captions land.
QFont captionFont()
{
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(26);
    font.setBold(true);
    return font;
}

Composition::Item caption(int id, const Text &text, int top, int layer)
{
    Composition::Item item;
    item.id = id;
    item.kind = Composition::ItemKind::Caption;
    item.text = text.words;
    item.font = captionFont();
    item.colour = Qt::black;
    item.outline = Composition::Outline{Qt::white, 3};
    // The default words stand in the middle.
    const int width = QFontMetrics(item.font).horizontalAdvance(text.words);
    // Words 156 px wide start at (397 - 156) / 2 = 120. From 389 px upwards the left edge stays at
    // 4, and longer text extends to the right only. Empty words have width 0 and start at 198.
    item.left = std::max(4, (397 - width) / 2);
    item.top = top;
    item.layer = layer;
    // The words serve twice, as the text shown now and as the slot's default.
    if (!text.slot.isEmpty())
        item.slot = TemplateSlot{text.slot, text.words, TemplateSlot::Crop::None};
    return item;
}

// Turns one recipe into a composition, stacking from the bottom: each body with its face directly
// above it, then props, then captions. With two bodies and one prop the layers are 0 to 3, 4, and
// 5 for both captions. One unreadable picture abandons the whole composition.
std::optional<Composition> make(const QString &sample, const Recipe &recipe)
{
    Composition composition;
    composition.templateInfo = Composition::TemplateInfo{recipe.name, recipe.keywords};
    // Counts through bodies, faces and props; the captions use their own fixed ids instead.
    int id = Composition::kFirstPlacementId;
    int layer = 0;
    int avatar = 0;
    for (const Body &body : recipe.bodies) {
        auto item = picture(sample + QStringLiteral("/body/%1/no face/01.png").arg(body.species), id++, layer++,
                            body.at, body.zoom);
        if (!item)
            return std::nullopt;
        composition.items << *item;
        // The face: a face picture drawn over the head's white, the slot for an avatar.
        const qreal scale = body.zoom / 1000.0;
        // For a body at (55, 8) with zoom 1100, the scale is 1.1, the side 132 and the head centre
        // (55 + 143, 8 + 110) = (198, 118). The face then starts at (132, 52).
        const qreal side = kFaceSide * scale;
        const QPointF centre = QPointF(body.at) + kHeadCentre * scale;
        // The divisor 240 equals FaceArt::pictureSize, the side of a face picture before zooming.
        // A side of 132 gives zoom 550.
        const int faceZoom = int(side / 240 * 1000);
        auto face = picture(sample + QStringLiteral("/face/表情/01.png"), id++, layer++,
                            (centre - QPointF(side / 2, side / 2)).toPoint(), faceZoom);
        if (!face)
            return std::nullopt;
        ++avatar;
        // A lone avatar slot has no number; with several bodies the labels count from 1, which
        // keeps them distinct.
        face->slot =
            TemplateSlot{recipe.bodies.size() > 1 ? QStringLiteral("头像%1").arg(avatar) : QStringLiteral("头像"),
                         QString(), TemplateSlot::Crop::Circle};
        face->motion = {body.faceMotion, recipe.period};
        composition.items << *face;
    }
    for (const Prop &prop : recipe.props) {
        const QString path = sample + QStringLiteral("/face/道具/") + prop.file;
        // The position is a placeholder, since centring needs the size, known only once the
        // picture is decoded.
        auto item = picture(path, id++, layer++, QPoint(), prop.zoom);
        if (!item)
            return std::nullopt;
        // A 100 x 80 picture at zoom 450 is drawn 45 x 36; centred on (320, 60) it starts at (298,
        // 42).
        const QSize drawn = item->picture.size() * (prop.zoom / 1000.0);
        item->left = prop.centre.x() - drawn.width() / 2;
        item->top = prop.centre.y() - drawn.height() / 2;
        item->motion = {prop.motion, recipe.period};
        composition.items << *item;
    }
    // The captions, on top: the first text above the second, at the bottom.
    const int captions = int(std::min<qsizetype>(recipe.texts.size(), 2));
    // Stands in for a missing text, so both caption items exist in every composition; the filler
    // is empty and has no slot.
    const Text none{QString(), QString()};
    const Text first = captions > 0 ? recipe.texts.at(0) : none;
    const Text second = captions > 1 ? recipe.texts.at(1) : none;
    // A single caption sits at 350; with two, the first moves up to 316 to clear the second at
    // 352. A second text with empty words still counts, as in "like", and keeps its line free for
    // the user.
    composition.items << caption(Composition::kFirstCaptionId, first, captions > 1 ? 316 : 350, layer)
                      << caption(Composition::kSecondCaptionId, second, 352, layer);
    return composition;
}

// Picture paths are put together from the species and file names here, so each must match a folder
// or file of the sample library.
QList<Recipe> recipes()
{
    // At zoom 1100 this brings the head centre to x = 198, the x that props meant for the middle
    // also use.
    const QPoint middle(55, 8);
    return {
        {QStringLiteral("pat"),
         QStringLiteral("摸摸"),
         {QStringLiteral("摸摸"), QStringLiteral("摸头"), QStringLiteral("rua")},
         {{QStringLiteral("兔兔"), middle, 1100, Kind::Shake}},
         {{QStringLiteral("01.png"), {320, 60}, 450, Kind::Bounce}},
         {{QStringLiteral("上"), QStringLiteral("摸摸头")}},
         Composition::Motion::kFastMs},
        {QStringLiteral("hurry"),
         QStringLiteral("别催了"),
         {QStringLiteral("别催了"), QStringLiteral("催"), QStringLiteral("在做了")},
         {{QStringLiteral("小猫"), middle, 1100, Kind::None}},
         {{QStringLiteral("06.png"), {300, 60}, 500, Kind::Shake}},
         {{QStringLiteral("上"), QStringLiteral("别催了别催了")},
          {QStringLiteral("下"), QStringLiteral("在做了在做了")}}},
        {QStringLiteral("shock"),
         QStringLiteral("震惊"),
         {QStringLiteral("震惊"), QStringLiteral("惊讶"), QStringLiteral("啊")},
         {{QStringLiteral("火柴人"), middle, 1100, Kind::None}},
         {{QStringLiteral("09.png"), {320, 70}, 500, Kind::Blink}},
         {{QStringLiteral("上"), QStringLiteral("震惊！")}}},
        {QStringLiteral("like"),
         QStringLiteral("点赞"),
         {QStringLiteral("点赞"), QStringLiteral("赞"), QStringLiteral("好评")},
         {{QStringLiteral("熊猫人"), middle, 1100, Kind::None}},
         {{QStringLiteral("03.png"), {70, 60}, 450, Kind::Spin},
          {QStringLiteral("03.png"), {330, 90}, 350, Kind::Spin}},
         {{QStringLiteral("上"), QStringLiteral("给你点个赞")}, {QStringLiteral("下"), QString()}},
         Composition::Motion::kSlowMs},
        {QStringLiteral("cool"),
         QStringLiteral("酷"),
         {QStringLiteral("酷"), QStringLiteral("墨镜"), QStringLiteral("拽")},
         {{QStringLiteral("兔兔"), middle, 1100, Kind::None}},
         {{QStringLiteral("05.png"), {198, 112}, 520, Kind::None}},
         {{QStringLiteral("上"), QStringLiteral("我很酷")}, {QStringLiteral("下"), QStringLiteral("不接受反驳")}}},
        {QStringLiteral("question"),
         QStringLiteral("问号"),
         {QStringLiteral("问号"), QStringLiteral("疑惑"), QStringLiteral("啊这")},
         {{QStringLiteral("小猫"), middle, 1100, Kind::None}},
         {{QStringLiteral("08.png"), {320, 70}, 550, Kind::Sway}},
         {{QStringLiteral("上"), QStringLiteral("？？？")}}},
        {QStringLiteral("cry"),
         QStringLiteral("哭了"),
         {QStringLiteral("哭"), QStringLiteral("难过"), QStringLiteral("泪目")},
         {{QStringLiteral("熊猫人"), middle, 1100, Kind::None}},
         {{QStringLiteral("04.png"), {110, 150}, 300, Kind::Bounce},
          {QStringLiteral("04.png"), {290, 150}, 300, Kind::Bounce}},
         {{QStringLiteral("上"), QStringLiteral("我哭了")}, {QStringLiteral("下"), QStringLiteral("你呢")}}},
        {QStringLiteral("king"),
         QStringLiteral("王者"),
         {QStringLiteral("王者"), QStringLiteral("皇冠"), QStringLiteral("第一")},
         {{QStringLiteral("火柴人"), QPoint(55, 40), 1100, Kind::None}},
         {{QStringLiteral("10.png"), {198, 40}, 550, Kind::None}},
         {{QStringLiteral("上"), QStringLiteral("王者归来")}}},
        {QStringLiteral("think"),
         QStringLiteral("想一想"),
         {QStringLiteral("思考"), QStringLiteral("想想"), QStringLiteral("让我想想")},
         {{QStringLiteral("兔兔"), QPoint(0, 40), 1000, Kind::None}},
         {{QStringLiteral("11.png"), {300, 90}, 700, Kind::None}},
         {{QStringLiteral("上"), QStringLiteral("让我想想")}, {QStringLiteral("下"), QString()}}},
        {QStringLiteral("shy"),
         QStringLiteral("害羞"),
         {QStringLiteral("害羞"), QStringLiteral("脸红"), QStringLiteral("嘿嘿")},
         {{QStringLiteral("小猫"), middle, 1100, Kind::None}},
         {{QStringLiteral("07.png"), {198, 150}, 600, Kind::Breathe}},
         {{QStringLiteral("上"), QStringLiteral("人家害羞了")}}},
        {QStringLiteral("thunder"),
         QStringLiteral("晴天霹雳"),
         {QStringLiteral("晴天霹雳"), QStringLiteral("打击"), QStringLiteral("雷")},
         {{QStringLiteral("熊猫人"), middle, 1100, Kind::Shake}},
         {{QStringLiteral("12.png"), {70, 70}, 550, Kind::Blink},
          {QStringLiteral("12.png"), {330, 70}, 550, Kind::Blink}},
         {{QStringLiteral("上"), QStringLiteral("晴天霹雳")}},
         Composition::Motion::kFastMs},
        {QStringLiteral("cuddle"),
         QStringLiteral("贴贴"),
         {QStringLiteral("贴贴"), QStringLiteral("抱抱"), QStringLiteral("好朋友")},
         {{QStringLiteral("兔兔"), QPoint(-20, 40), 900, Kind::None},
          {QStringLiteral("小猫"), QPoint(170, 40), 900, Kind::None}},
         {{QStringLiteral("01.png"), {198, 60}, 400, Kind::Breathe}},
         {{QStringLiteral("上"), QStringLiteral("贴贴")}, {QStringLiteral("下"), QString()}}},
    };
}

}  // namespace

// All or nothing: one recipe that fails empties the result, so the tool stops before writing any
// file.
QList<ShippedTemplates::Entry> ShippedTemplates::all(const QString &sample)
{
    QList<Entry> entries;
    for (const Recipe &recipe : recipes()) {
        const std::optional<Composition> composition = make(sample, recipe);
        if (!composition)
            return {};
        // The key alone names the output file, so keys must differ between recipes or a later
        // template would land on an earlier one's path.
        entries.append({recipe.key, *composition});
    }
    return entries;
}
