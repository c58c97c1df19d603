// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition_file.h"

#include "document/item_shape.h"
#include "document/picture_mask.h"
#include "document/renderer.h"
#include "document/text_layout.h"
#include "runtime/content_digest.h"
#include "runtime/new_file.h"
#include "runtime/own_picture.h"
#include "runtime/picture_completeness.h"
#include "runtime/png_writer.h"
#include "runtime/still_picture.h"
#include "runtime/zip_archive.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPainter>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Saves a composition as a zip archive and opens such an archive again. Saving names each picture
// by a digest of its bytes, encodes the masks as PNG, writes the items as JSON under the format
// version their features call for, and adds a small preview. Opening unpacks within size limits,
// then a DocumentReader goes through the JSON: version, canvas, items, groups and memory budget,
// in that order. Its checks record trouble in m_bad and m_refusal, and either one turns the result
// into a refusal with a message. Masks are decoded while opening, pictures only when first needed.
const QString kFormatName = QStringLiteral("pelmora-composition");
// Writing puts these folders before the entry names, and reading insists on them, so an item
// cannot name the document itself or a mask as its picture.
const QString kPictureFolder = QStringLiteral("pictures/");
const QString kMaskFolder = QStringLiteral("masks/");
// The formats of the pictures the program takes in.
const QSet<QByteArray> kPictureFormats{"png", "jpeg", "gif", "bmp", "webp"};
// Zoom beyond a hundredfold of a picture is no sticker (the canvas zooms up to
// fivefold); it bounds the arithmetic of a hostile file and what drawing costs.
constexpr int kMaxZoom = 100 * 1000;
// Bounds places, layers and typed output sizes in both directions, which leaves int arithmetic on
// them plenty of room.
constexpr int kMaxCoordinate = 1000 * 1000;
constexpr qreal kMaxOutlineWidth = 100;

// The words in this table and the ones below are part of the file format: writing looks them up by
// value of the enum, reading searches them backwards. Changing a word makes saved files
// unreadable, and two kinds sharing one word could not be told apart.
const QHash<Composition::ItemKind, QString> &kindNames()
{
    // A local static is built once, on first use, and its construction is guarded against several
    // threads.
    static const QHash<Composition::ItemKind, QString> names{
        {Composition::ItemKind::Picture, QStringLiteral("picture")},
        {Composition::ItemKind::Caption, QStringLiteral("caption")},
        {Composition::ItemKind::NoticeCard, QStringLiteral("notice-card")},
        {Composition::ItemKind::Text, QStringLiteral("text")},
    };
    return names;
}

const QHash<Composition::TextStyle::Align, QString> &alignNames()
{
    static const QHash<Composition::TextStyle::Align, QString> names{
        {Composition::TextStyle::Align::Left, QStringLiteral("left")},
        {Composition::TextStyle::Align::Centre, QStringLiteral("centre")},
        {Composition::TextStyle::Align::Right, QStringLiteral("right")},
    };
    return names;
}

const QHash<Composition::TextStyle::Writing, QString> &writingNames()
{
    static const QHash<Composition::TextStyle::Writing, QString> names{
        {Composition::TextStyle::Writing::Horizontal, QStringLiteral("horizontal")},
        {Composition::TextStyle::Writing::Vertical, QStringLiteral("vertical")},
    };
    return names;
}

// A family name a font request can carry: some letters, none of them a control.
constexpr qsizetype kMaxFamilyLength = 200;

// Kind::None has no word here. Writing leaves the motion out for an item that stands still, and
// reading refuses a motion whose kind is not in the table.
const QHash<Composition::Motion::Kind, QString> &motionNames()
{
    static const QHash<Composition::Motion::Kind, QString> names{
        {Composition::Motion::Kind::Shake, QStringLiteral("shake")},
        {Composition::Motion::Kind::Spin, QStringLiteral("spin")},
        {Composition::Motion::Kind::Bounce, QStringLiteral("bounce")},
        {Composition::Motion::Kind::Breathe, QStringLiteral("breathe")},
        {Composition::Motion::Kind::Sway, QStringLiteral("sway")},
        {Composition::Motion::Kind::Blink, QStringLiteral("blink")},
    };
    return names;
}

const QHash<TemplateSlot::Crop, QString> &slotCropNames()
{
    static const QHash<TemplateSlot::Crop, QString> names{
        {TemplateSlot::Crop::None, QStringLiteral("none")},
        {TemplateSlot::Crop::Circle, QStringLiteral("circle")},
        {TemplateSlot::Crop::Rounded, QStringLiteral("rounded")},
    };
    return names;
}

const QHash<PictureCrop::Shape, QString> &cropNames()
{
    static const QHash<PictureCrop::Shape, QString> names{
        {PictureCrop::Shape::Rectangle, QStringLiteral("rectangle")},
        {PictureCrop::Shape::Circle, QStringLiteral("circle")},
        {PictureCrop::Shape::Rounded, QStringLiteral("rounded")},
    };
    return names;
}

// An opaque colour becomes #rrggbb, any other #aarrggbb with the alpha first. The default shadow,
// black with alpha 110, is written as #6e000000.
QString colourText(const QColor &colour)
{
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString pictureSuffix(const QByteArray &bytes)
{
    // The signature at the start of the bytes is asked first; Qt's image plugins are consulted
    // only when it names no format.
    QByteArray format = StillPicture::signatureFormat(bytes);
    if (format.isEmpty()) {
        // QBuffer wants a pointer to a non-const array, so it gets a copy, which shares the bytes.
        QByteArray data(bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        format = QImageReader::imageFormat(&buffer);
    }
    // Only the name changes to the usual ending. Bytes of no known format still get an entry name,
    // ending in bin. Reading finds the format from the bytes again and does not look at this
    // ending.
    if (format == "jpeg")
        return QStringLiteral("jpg");
    return format.isEmpty() ? QStringLiteral("bin") : QString::fromLatin1(format);
}

QString pictureEntry(const QByteArray &bytes)
{
    // The name depends on nothing but the bytes, so equal pictures get equal names, and saving can
    // store them once by comparing names.
    return kPictureFolder + QString::fromLatin1(ContentDigest::sha1Hex(bytes)) + QLatin1Char('.')
        + pictureSuffix(bytes);
}

QJsonValue optionalInt(const std::optional<int> &value)
{
    // An empty size box must stay apart from 0, which keeps the canvas's size, so it is written as
    // null.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Reads composition.json into a composition; each problem is a refusal.
class DocumentReader
{
public:
    // Keeps a reference to the entries, which must outlive the reader; the name is copied and used
    // only in the messages.
    DocumentReader(const QHash<QString, QByteArray> &entries, const QString &name)
        : m_entries(entries)
        , m_name(name)
    {
    }

    // Works once per reader, because the failure flags, slot names and mask total are never reset.
    // Most helpers do not stop on bad input: they set m_bad or m_refusal and return a stand-by
    // value, so each stage has to check both before its result is used.
    CompositionFile::Loaded read(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return refuse(CompositionFile::Refusal::Malformed);
        const QJsonObject root = document.object();
        // A missing format key reads as an empty string and is refused here like a wrong one.
        if (root.value(QStringLiteral("format")).toString() != kFormatName)
            return refuse(CompositionFile::Refusal::Malformed);
        const int version = integer(root, QStringLiteral("version"), 1, std::numeric_limits<int>::max());
        // integer() returns its lowest value on failure, so without this check a file with no
        // version would pass as version 1.
        if (m_bad)
            return refuse(CompositionFile::Refusal::Malformed);
        // Tested before any other field is read, so that a file from a later program is reported
        // as newer and not as malformed over something this reader does not know.
        if (version > CompositionFile::kVersion)
            return refuse(CompositionFile::Refusal::Newer);
        m_version = version;

        Composition composition;
        // A missing object reads as an empty one, whose fields then fail in integer(); there is no
        // separate check for it. The canvas needs at least one pixel each way, while the area may
        // be empty.
        const QJsonObject canvas = root.value(QStringLiteral("canvas")).toObject();
        composition.canvasSize = QSize(integer(canvas, QStringLiteral("width"), 1, OwnPicture::kMaxSide),
                                       integer(canvas, QStringLiteral("height"), 1, OwnPicture::kMaxSide));
        const QJsonObject area = root.value(QStringLiteral("area")).toObject();
        composition.area = QRect(integer(area, QStringLiteral("left"), -kMaxCoordinate, kMaxCoordinate),
                                 integer(area, QStringLiteral("top"), -kMaxCoordinate, kMaxCoordinate),
                                 integer(area, QStringLiteral("width"), 0, OwnPicture::kMaxSide),
                                 integer(area, QStringLiteral("height"), 0, OwnPicture::kMaxSide));
        composition.ground = colour(root, QStringLiteral("ground"));
        const QJsonObject output = root.value(QStringLiteral("output")).toObject();
        composition.outputSize.width = optionalInteger(output, QStringLiteral("width"));
        composition.outputSize.height = optionalInteger(output, QStringLiteral("height"));

        composition.templateInfo = templateInfo(root);

        const QJsonValue itemsValue = root.value(QStringLiteral("items"));
        // Only a real array will do: a missing items key is malformed, while an empty array is a
        // composition without items.
        if (!itemsValue.isArray())
            m_bad = true;
        QSet<int> ids;
        // Both lists grow by one entry for each item appended, so index i means the same item in
        // all three lists. deferPictures relies on that.
        QList<QSize> sizes;     // each item's picture size, invalid for captions
        QList<QSize> ownSizes;  // each picture's own size, as its header gives it
        int lastLayer = std::numeric_limits<int>::min();
        for (const QJsonValue &value : itemsValue.toArray()) {
            // Stops at the first item after trouble, whether it came from the canvas, the template
            // or the item before. The later items are then neither parsed nor have their masks
            // decoded.
            if (m_bad || m_refusal != CompositionFile::Refusal::None)
                break;
            if (!value.isObject()) {
                m_bad = true;
                break;
            }
            // readItem fills these two only for pictures. Without the reset a caption after a
            // picture would inherit its size and be given a picture to decode.
            m_pictureSize = QSize();
            m_ownSize = QSize();
            Composition::Item item = readItem(value.toObject());
            // Equal layers are fine, as the list's order decides within a layer: layers 0, 0, 3
            // pass, and 3, 0 is refused.
            if (ids.contains(item.id) || item.layer < lastLayer)
                m_bad = true;  // ids are unique; items come bottom first
            ids.insert(item.id);
            lastLayer = item.layer;
            composition.items.append(std::move(item));
            sizes.append(m_pictureSize);
            ownSizes.append(m_ownSize);
        }
        // The specific refusal goes before the general one, so the message names the actual
        // trouble where it is known.
        if (m_refusal != CompositionFile::Refusal::None)
            return refuse(m_refusal, m_detail);
        if (m_bad)
            return refuse(CompositionFile::Refusal::Malformed);
        // Groups refer to items by id, so they can be read only once the whole list stands.
        readGroups(root, composition);
        if (m_refusal != CompositionFile::Refusal::None)
            return refuse(m_refusal, m_detail);
        if (m_bad)
            return refuse(CompositionFile::Refusal::Malformed);
        // The mask bytes are handed over because decoded masks and drawn pictures share one memory
        // budget.
        if (!deferPictures(composition, sizes, ownSizes, m_maskBytes))
            return refuse(CompositionFile::Refusal::PicturesOverBudget);
        CompositionFile::Loaded loaded;
        loaded.composition = std::move(composition);
        return loaded;
    }

private:
    // The groups (from version kVersion on): each an object holding only
    // `members`, two or more ids of the composition's items, no item in two
    // groups; group n (from 1) is the n-th.
    void readGroups(const QJsonObject &root, Composition &composition)
    {
        // A file without the key simply has no groups.
        const QJsonValue value = root.value(QStringLiteral("groups"));
        if (value.isUndefined())
            return;
        if (m_version < CompositionFile::kVersion || !value.isArray()) {
            m_bad = true;
            return;
        }
        QSet<int> grouped;
        int group = 0;
        for (const QJsonValue &entry : value.toArray()) {
            // Counting starts at 1 because 0 in an item means no group. The numbers come from the
            // order in the file alone, so an item may have another group number after saving and
            // opening, with the same companions.
            ++group;
            const QJsonObject object = entry.toObject();
            const QJsonValue members = object.value(QStringLiteral("members"));
            // A value that is no object gives an empty one and a missing members key is no array,
            // so each is caught here. One member is not enough for a group.
            if (!entry.isObject() || object.size() != 1 || !members.isArray() || members.toArray().size() < 2) {
                m_bad = true;
                return;
            }
            for (const QJsonValue &member : members.toArray()) {
                // An array or object in place of an id would be a group inside a group, which gets
                // its own message. Any other non-number falls through to the check below.
                if (member.isArray() || member.isObject()) {
                    fail(CompositionFile::Refusal::GroupNested, QString::number(group));
                    return;
                }
                const double number = member.toDouble(std::nan(""));
                if (!member.isDouble() || number != std::floor(number)) {
                    m_bad = true;
                    return;
                }
                // Converting a double outside the range of int is undefined, so it is clamped
                // first. An id of -5 becomes -1, which no item holds because item ids start at 9.
                const int id = static_cast<int>(std::clamp(number, -1.0, double(std::numeric_limits<int>::max())));
                Composition::Item *item = composition.item(id);
                if (item == nullptr) {
                    fail(CompositionFile::Refusal::GroupMissingItem, QString::number(id));
                    return;
                }
                // One set serves all groups, so it catches an id listed twice in one group as well
                // as an id in two groups.
                if (grouped.contains(id)) {
                    fail(CompositionFile::Refusal::GroupItemTwice, QString::number(id));
                    return;
                }
                grouped.insert(id);
                // Written straight into the composition being built. If a later member fails,
                // read() returns a refusal and drops that composition, so no half-made grouping
                // gets out.
                item->group = group;
            }
        }
    }

    CompositionFile::Loaded refuse(CompositionFile::Refusal refusal, const QString &detail = QString())
    {
        CompositionFile::Loaded loaded;
        loaded.refusal = refusal;
        loaded.reason = CompositionFile::reasonText(refusal, m_name);
        Q_UNUSED(detail);
        return loaded;
    }

    // Reads a required whole number within both limits, inclusive. 3 and 3.0 pass; 3.5, "3", null
    // and a missing key set m_bad. The lowest allowed value is returned on failure, so the caller
    // can go on with a number in range until it checks the flag.
    int integer(const QJsonObject &object, const QString &key, int lowest, int highest)
    {
        const QJsonValue value = object.value(key);
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || number != std::floor(number) || number < lowest || number > highest) {
            m_bad = true;
            return lowest;
        }
        return int(number);
    }

    std::optional<int> optionalInteger(const QJsonObject &object, const QString &key)
    {
        // Null and a missing key both mean an empty size box. Negative values are let through,
        // since they stand for per cent.
        if (object.value(key).isNull() || object.value(key).isUndefined())
            return std::nullopt;
        return integer(object, key, -kMaxCoordinate, kMaxCoordinate);
    }

    bool boolean(const QJsonObject &object, const QString &key)
    {
        const QJsonValue value = object.value(key);
        // There is no default: a missing or non-boolean value marks the file as malformed, and the
        // false returned is then of no consequence.
        if (!value.isBool())
            m_bad = true;
        return value.toBool();
    }

    QString text(const QJsonObject &object, const QString &key)
    {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            m_bad = true;
        return value.toString();
    }

    QColor colour(const QJsonObject &object, const QString &key)
    {
        // QColor takes #rrggbb, #aarrggbb and colour names. A missing key arrives as an empty
        // string, for which text() has already set m_bad.
        const QColor result = QColor::fromString(text(object, key));
        if (!result.isValid())
            m_bad = true;
        return result;
    }

    // An item's motion: absent, it stands still; present, a known kind and a
    // whole period in the allowed range, nothing else.
    Composition::Motion motion(const QJsonObject &object)
    {
        const QJsonValue value = object.value(QStringLiteral("motion"));
        if (value.isUndefined())
            return {};
        if (!value.isObject()) {
            m_bad = true;
            return {};
        }
        const QJsonObject fields = value.toObject();
        const QString kind = text(fields, QStringLiteral("kind"));
        const auto &names = motionNames();
        // The table is keyed by the enum, so the word is searched among its values and the kind
        // taken from the iterator's key.
        const auto found = std::find_if(names.cbegin(), names.cend(), [&kind](const QString &n) { return n == kind; });
        // Exactly two fields are allowed, kind and periodMs, so a motion carrying anything more is
        // refused and not silently cut down.
        if (found == names.cend() || fields.size() != 2) {
            m_bad = true;
            return {};
        }
        Composition::Motion result;
        result.kind = found.key();
        result.periodMs = integer(fields, QStringLiteral("periodMs"), CompositionFile::kShortestMotionMs,
                                  CompositionFile::kLongestMotionMs);
        return result;
    }

    Composition::Item readItem(const QJsonObject &object)
    {
        // The kind is read first because it decides which fields are required and which ids are
        // allowed. With an unknown kind nothing else can be judged, so the item is returned as it
        // is with m_bad set.
        Composition::Item item;
        const QString kind = text(object, QStringLiteral("kind"));
        const auto &names = kindNames();
        const auto found = std::find_if(names.cbegin(), names.cend(), [&kind](const QString &n) { return n == kind; });
        if (found == names.cend()) {
            m_bad = true;
            return item;
        }
        item.kind = found.key();
        // A file claiming an older version than the one that brought text items cannot hold one,
        // so it contradicts itself.
        if (item.isTextItem() && m_version < CompositionFile::kTextVersion) {
            m_bad = true;
            return item;
        }
        if (item.isTextItem())
            return readText(object, item);
        // Text items have left already, so words can now only mean one of the two captions.
        const bool caption = item.can().text;
        // Ids 1 to 8 fail by the lowest value; whether 9 and up suit the kind is checked next.
        item.id = integer(object, QStringLiteral("id"), Composition::kFirstCaptionId, std::numeric_limits<int>::max());
        // A caption's id holding a picture, or the reverse, is no file of ours.
        if (!Composition::idFitsKind(item.kind, item.id))
            m_bad = true;
        item.left = integer(object, QStringLiteral("left"), -kMaxCoordinate, kMaxCoordinate);
        item.top = integer(object, QStringLiteral("top"), -kMaxCoordinate, kMaxCoordinate);
        item.layer = integer(object, QStringLiteral("layer"), -kMaxCoordinate, kMaxCoordinate);
        item.zoomH = integer(object, QStringLiteral("zoomH"), 1, kMaxZoom);
        item.zoomV = integer(object, QStringLiteral("zoomV"), 1, kMaxZoom);
        item.angle = integer(object, QStringLiteral("angle"), 0, 359);
        // A caption turns from kVersion on; the programs that wrote the older
        // versions kept its angle but drew it upright, and so it opens.
        if (caption && m_version < CompositionFile::kVersion)
            item.angle = 0;
        item.flipH = boolean(object, QStringLiteral("flipH"));
        item.flipV = boolean(object, QStringLiteral("flipV"));
        item.motion = motion(object);
        // Each optional part is read only while nothing is wrong. read() reports m_refusal before
        // m_bad, so a refusal added after a malformed field would hide the earlier trouble. A
        // slot's name is likewise recorded only for an item that was good so far.
        if (!m_bad && m_refusal == CompositionFile::Refusal::None)
            item.shapeOutline = border(object, item.id);
        if (!m_bad && m_refusal == CompositionFile::Refusal::None)
            item.slot = slot(object, item);
        if (!m_bad && m_refusal == CompositionFile::Refusal::None)
            item.shadow = shadow(object, item.id);
        if (caption) {
            item.text = text(object, QStringLiteral("text"));
            // The font was written with QFont::toString. Its size is judged only when parsing
            // succeeded, since a font that did not parse says nothing about the file's own.
            if (!item.font.fromString(text(object, QStringLiteral("font"))))
                m_bad = true;
            else if (!drawableFont(item.font))
                fail(CompositionFile::Refusal::FontOutOfRange, item.font.toString());
            // The length counts UTF-16 units, so a character outside the basic plane, such as many
            // emoji, counts as two.
            if (item.text.size() > CompositionFile::kMaxCaptionLength)
                fail(CompositionFile::Refusal::TextTooLong, QString());
            item.colour = colour(object, QStringLiteral("colour"));
            const QJsonValue outline = object.value(QStringLiteral("outline"));
            // Unlike the optional parts above, the key must be there: null means no outline, and a
            // missing one is malformed.
            if (outline.isObject()) {
                const QJsonObject edge = outline.toObject();
                const QJsonValue width = edge.value(QStringLiteral("width"));
                // An edge wider than the letters are high is no outline, and
                // stroking it costs the square of its width (the program draws 3 px on 21 px).
                if (!width.isDouble() || !(width.toDouble() >= 0 && width.toDouble() <= kMaxOutlineWidth)
                    || width.toDouble() > fontPixels(item.font))
                    m_bad = true;
                item.outline = Composition::Outline{colour(edge, QStringLiteral("colour")), width.toDouble()};
            } else if (!outline.isNull()) {
                m_bad = true;
            }
            return item;
        }
        // Folders are cut off on reading as well as on saving, so a path in the file never reaches
        // the item whole.
        item.source = CompositionFile::sourceName(text(object, QStringLiteral("source")));
        // The size the picture is drawn at before zoom, which may be smaller than the picture
        // itself.
        const QSize size(integer(object, QStringLiteral("width"), 1, OwnPicture::kMaxSide),
                         integer(object, QStringLiteral("height"), 1, OwnPicture::kMaxSide));
        const QString entry = text(object, QStringLiteral("picture"));
        // Checked before the archive is searched: a picture field that is missing altogether is
        // then a malformed file, not a missing picture.
        if (m_bad)
            return item;
        const auto bytes = m_entries.constFind(entry);
        // Both conditions matter: the folder keeps an item from using some other entry as its
        // picture, and the lookup finds out whether the picture is there at all.
        if (!entry.startsWith(kPictureFolder) || bytes == m_entries.cend()) {
            fail(CompositionFile::Refusal::MissingPicture, entry.mid(kPictureFolder.size()));
            return item;
        }
        // Copying a QByteArray shares its storage. Items that name the same entry therefore hold
        // the same data pointer, by which deferPictures recognises them.
        item.bytes = *bytes;
        // Only the picture's header is read here, and its container checked to
        // run to its end; its pixels are decoded when first drawn.
        const StillPicture::Header header = StillPicture::probe(item.bytes);
        const QSize own = header.size;
        const QByteArray format = header.format;
        // The side limit is tested first so that an oversized picture is reported as too large and
        // not as broken. The last test compares the longer side and the area: for a picture of 300
        // x 200, a drawn size of 200 x 300 passes, while 300 x 300 is refused because 90000 pixels
        // are more than 60000.
        if (own.width() > OwnPicture::kMaxSide || own.height() > OwnPicture::kMaxSide)
            fail(CompositionFile::Refusal::PictureTooLarge, entry);
        else if (!kPictureFormats.contains(format) || own.isEmpty()
                 || PictureCompleteness::endsEarly(item.bytes, format))
            fail(CompositionFile::Refusal::BadPicture, entry);
        // The program draws a picture at its own size or shrunk, never larger
        // (the zoom enlarges it): a larger size only asks for memory. Either
        // side may take the longer one, for a picture its decoder turns upright.
        else if (std::max(size.width(), size.height()) > std::max(own.width(), own.height())
                 || qint64(size.width()) * size.height() > qint64(own.width()) * own.height())
            fail(CompositionFile::Refusal::PictureOverdrawn, entry);
        // Passes the sizes to read(), which appends them to its lists beside the item.
        m_pictureSize = size;
        m_ownSize = own;
        // The mask is measured against the picture's own size, so it is read, and its pixels
        // decoded, only for a picture that passed. The crop in turn waits for a good mask.
        if (m_refusal == CompositionFile::Refusal::None)
            item.mask = mask(object, own);
        if (m_refusal == CompositionFile::Refusal::None)
            item.crop = crop(object, entry);
        return item;
    }

    // The fields every item has: place, layer, zoom, turn, flip, motion and the outline of its shape.
    void readPlace(const QJsonObject &object, Composition::Item &item)
    {
        // These ranges repeat the ones readItem uses for pictures and captions. A limit changed in
        // one place has to be changed in the other, or the kinds of item will accept different
        // files.
        item.id = integer(object, QStringLiteral("id"), Composition::kFirstCaptionId, std::numeric_limits<int>::max());
        if (!Composition::idFitsKind(item.kind, item.id))
            m_bad = true;
        item.left = integer(object, QStringLiteral("left"), -kMaxCoordinate, kMaxCoordinate);
        item.top = integer(object, QStringLiteral("top"), -kMaxCoordinate, kMaxCoordinate);
        item.layer = integer(object, QStringLiteral("layer"), -kMaxCoordinate, kMaxCoordinate);
        item.zoomH = integer(object, QStringLiteral("zoomH"), 1, kMaxZoom);
        item.zoomV = integer(object, QStringLiteral("zoomV"), 1, kMaxZoom);
        item.angle = integer(object, QStringLiteral("angle"), 0, 359);
        item.flipH = boolean(object, QStringLiteral("flipH"));
        item.flipV = boolean(object, QStringLiteral("flipV"));
        item.motion = motion(object);
        if (!m_bad && m_refusal == CompositionFile::Refusal::None)
            item.shapeOutline = border(object, item.id);
    }

    // A whole number in a range; out of it (or not a whole number) the text
    // item is refused as BadText.
    int textNumber(const QJsonObject &object, const QString &key, int lowest, int highest, int id)
    {
        // Does the work of integer() for the settings of a text item, but records a refusal that
        // carries the item's id instead of setting m_bad. It too returns the lowest value on
        // failure.
        const QJsonValue value = object.value(key);
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) || number < lowest
            || number > highest) {
            fail(CompositionFile::Refusal::BadText, QString::number(id));
            return lowest;
        }
        return static_cast<int>(number);
    }

    QColor textColour(const QJsonValue &value, int id)
    {
        // An invalid colour starts out as the answer for anything but a string, so one test covers
        // a missing value, a wrong type and an unknown colour.
        const QColor result = value.isString() ? QColor::fromString(value.toString()) : QColor();
        if (!result.isValid())
            fail(CompositionFile::Refusal::BadText, QString::number(id));
        return result;
    }

    // A text item (from the version that knows them on): its words, font,
    // colour, outline of its letters, alignment, writing, line spacing, box
    // and backdrop, each a known value in its range.
    Composition::Item readText(const QJsonObject &object, Composition::Item &item)
    {
        readPlace(object, item);
        // The place fields must be sound first, as the item's id serves as the detail of the
        // refusals below.
        if (m_bad || m_refusal != CompositionFile::Refusal::None)
            return item;
        const int id = item.id;
        // Records the refusal; in "return bad(), item" the comma operator runs it and then returns
        // the unfinished item, which read() drops on seeing m_refusal.
        const auto bad = [this, id] { fail(CompositionFile::Refusal::BadText, QString::number(id)); };
        const QJsonValue words = object.value(QStringLiteral("text"));
        if (!words.isString())
            return bad(), item;
        item.text = words.toString();
        // Reading goes on after this. fail() keeps the first refusal, so later trouble cannot
        // replace the message.
        if (item.text.size() > CompositionFile::kMaxCaptionLength)
            fail(CompositionFile::Refusal::TextTooLong, QString());
        const QJsonValue family = object.value(QStringLiteral("family"));
        const QString familyName = family.toString();
        // A name of blanks only is as bad as an empty one. The name may be 200 UTF-16 units long
        // and hold no control characters, such as a line break or a tab.
        if (!family.isString() || familyName.trimmed().isEmpty() || familyName.size() > kMaxFamilyLength
            || std::any_of(familyName.cbegin(), familyName.cend(),
                           [](QChar c) { return c.category() == QChar::Other_Control; }))
            return bad(), item;
        // Two kinds of trouble are kept apart: 12.5 or "12" is a broken setting and gives BadText,
        // while 0 or a number beyond the limit is a whole size that cannot be used and gives
        // FontOutOfRange.
        const QJsonValue pixels = object.value(QStringLiteral("pixelSize"));
        const double size = pixels.toDouble(std::nan(""));
        if (!pixels.isDouble() || !std::isfinite(size) || size != std::floor(size))
            return bad(), item;
        if (size < 1 || size > CompositionFile::kMaxFontPixels) {
            fail(CompositionFile::Refusal::FontOutOfRange, QString::number(size));
            return item;
        }
        const QJsonValue bold = object.value(QStringLiteral("bold"));
        const QJsonValue italic = object.value(QStringLiteral("italic"));
        if (!bold.isBool() || !italic.isBool())
            return bad(), item;
        // The cast is exact, as the size is known by now to be whole and within limits.
        item.font = TextLayout::textFont(familyName, static_cast<int>(size), bold.toBool(), italic.toBool());
        item.colour = textColour(object.value(QStringLiteral("colour")), id);
        const QJsonValue outline = object.value(QStringLiteral("outline"));
        if (outline.isObject()) {
            const QJsonObject edge = outline.toObject();
            const QJsonValue width = edge.value(QStringLiteral("width"));
            const double wide = width.toDouble(std::nan(""));
            // The edge may be at most 100 and never wider than the letters' pixel size. At 21
            // pixels a width of 22 is refused; at 300 pixels the limit of 100 applies first.
            if (edge.size() != 2 || !width.isDouble() || !(wide >= 0 && wide <= kMaxOutlineWidth) || wide > size)
                return bad(), item;
            item.outline = Composition::Outline{textColour(edge.value(QStringLiteral("colour")), id), wide};
        } else if (!outline.isNull()) {
            return bad(), item;
        }
        Composition::TextStyle &style = item.textStyle;
        const QString align = object.value(QStringLiteral("align")).toString();
        const QString writing = object.value(QStringLiteral("writing")).toString();
        // A missing key reads as an empty string, which neither table holds. This has to come
        // before key() below, because key() answers a word it does not find with a default value,
        // here Left or Horizontal.
        if (!alignNames().values().contains(align) || !writingNames().values().contains(writing))
            return bad(), item;
        style.align = alignNames().key(align);
        style.writing = writingNames().key(writing);
        style.lineSpacing = textNumber(object, QStringLiteral("lineSpacing"), Composition::TextStyle::kMinLineSpacing,
                                       Composition::TextStyle::kMaxLineSpacing, id);
        // Null leaves the style's box empty, so the words take the room they need. A box that is
        // given must have exactly two sides, each at least 1, so an empty box cannot be spelled
        // out as numbers.
        const QJsonValue box = object.value(QStringLiteral("box"));
        if (box.isObject()) {
            const QJsonObject sides = box.toObject();
            if (sides.size() != 2)
                return bad(), item;
            style.box = QSize(textNumber(sides, QStringLiteral("width"), 1, Composition::TextStyle::kMaxBoxSide, id),
                              textNumber(sides, QStringLiteral("height"), 1, Composition::TextStyle::kMaxBoxSide, id));
        } else if (!box.isNull()) {
            return bad(), item;
        }
        const QJsonValue backdrop = object.value(QStringLiteral("backdrop"));
        if (backdrop.isObject()) {
            const QJsonObject fields = backdrop.toObject();
            if (fields.size() != 3)
                return bad(), item;
            // textColour and textNumber record their refusals without leaving, so the backdrop is
            // filled either way and dropped with the item if one of them failed.
            Composition::TextStyle::Backdrop result;
            result.colour = textColour(fields.value(QStringLiteral("colour")), id);
            result.padding =
                textNumber(fields, QStringLiteral("padding"), 0, Composition::TextStyle::Backdrop::kMaxPadding, id);
            result.radius =
                textNumber(fields, QStringLiteral("radius"), 0, Composition::TextStyle::Backdrop::kMaxRadius, id);
            style.backdrop = result;
        } else if (!backdrop.isNull()) {
            return bad(), item;
        }
        // Nothing else belongs to a text item.
        static const QSet<QString> known{
            QStringLiteral("id"),          QStringLiteral("kind"),   QStringLiteral("left"),
            QStringLiteral("top"),         QStringLiteral("layer"),  QStringLiteral("zoomH"),
            QStringLiteral("zoomV"),       QStringLiteral("angle"),  QStringLiteral("flipH"),
            QStringLiteral("flipV"),       QStringLiteral("motion"), QStringLiteral("border"),
            QStringLiteral("text"),        QStringLiteral("family"), QStringLiteral("pixelSize"),
            QStringLiteral("bold"),        QStringLiteral("italic"), QStringLiteral("colour"),
            QStringLiteral("outline"),     QStringLiteral("align"),  QStringLiteral("writing"),
            QStringLiteral("lineSpacing"), QStringLiteral("box"),    QStringLiteral("backdrop"),
        };
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            if (!known.contains(it.key()))
                return bad(), item;
        return item;
    }

    // An item's outline: absent, the item is drawn bare; present (from the
    // version that knows masks on), a whole width of 0-20 and a colour.
    std::optional<Composition::ItemOutline> border(const QJsonObject &object, int id)
    {
        const QJsonValue value = object.value(QStringLiteral("border"));
        if (value.isUndefined())
            return std::nullopt;
        // A file of an older version with this key contradicts its own version number and counts
        // as malformed, which is a different answer from a border with bad values.
        if (m_version < CompositionFile::kShapedVersion) {
            m_bad = true;
            return std::nullopt;
        }
        const QJsonObject fields = value.toObject();
        const QJsonValue width = fields.value(QStringLiteral("width"));
        const QJsonValue colour = fields.value(QStringLiteral("colour"));
        Composition::ItemOutline result;
        const double wide = width.toDouble(std::nan(""));
        // A value that is no object turns into an empty one and fails on the number of fields.
        // Width 0 is accepted. The chain stops at the first false part, so the colour is parsed
        // below only after its type is known.
        bool good = value.isObject() && fields.size() == 2 && width.isDouble() && std::isfinite(wide)
            && wide == std::floor(wide) && wide >= 0 && wide <= Composition::ItemOutline::kMaxWidth
            && colour.isString();
        if (good) {
            result.width = static_cast<int>(wide);
            result.colour = QColor::fromString(colour.toString());
            good = result.colour.isValid();
        }
        if (!good) {
            fail(CompositionFile::Refusal::BadBorder, QString::number(id));
            return std::nullopt;
        }
        return result;
    }

    // The name and keywords of a template: absent, the composition is none;
    // present (from the version that knows slots on), a usable name and at
    // most kMaxKeywords words, each as a slot's name may be.
    std::optional<Composition::TemplateInfo> templateInfo(const QJsonObject &root)
    {
        const QJsonValue value = root.value(QStringLiteral("template"));
        if (value.isUndefined())
            return std::nullopt;
        const QJsonObject fields = value.toObject();
        const QJsonValue name = fields.value(QStringLiteral("name"));
        const QJsonValue keywords = fields.value(QStringLiteral("keywords"));
        // Blanks at either end are refused, not trimmed: " cat" has four characters and three
        // after trimming. The other rules of a name are left to TemplateSlot::nameProblem.
        const auto usable = [](const QJsonValue &word) {
            return word.isString() && word.toString().trimmed().size() == word.toString().size()
                && TemplateSlot::nameProblem(word.toString()) == TemplateSlot::NameProblem::None;
        };
        // The version is one of the conditions here, so a template in an older file is reported as
        // BadSlot along with every other fault in it. An empty list of keywords is allowed.
        bool good = m_version >= CompositionFile::kVersion && value.isObject() && fields.size() == 2 && usable(name)
            && keywords.isArray() && keywords.toArray().size() <= Composition::TemplateInfo::kMaxKeywords;
        Composition::TemplateInfo info;
        info.name = name.toString();
        // The loop runs to the end even after a bad word; the collected words are dropped with
        // info when good is false.
        for (const QJsonValue &word : keywords.toArray()) {
            good = good && usable(word);
            info.keywords << word.toString();
        }
        if (!good) {
            fail(CompositionFile::Refusal::BadSlot, QString());
            return std::nullopt;
        }
        return info;
    }

    // An item's template slot: absent, the item is none; present (from the
    // version that knows slots on), a usable name no other slot of the file
    // has, and for a text item its default words, for a placed picture the
    // crop of the pictures put in it.
    std::optional<TemplateSlot> slot(const QJsonObject &object, const Composition::Item &item)
    {
        const QJsonValue value = object.value(QStringLiteral("slot"));
        if (value.isUndefined())
            return std::nullopt;
        const QJsonObject fields = value.toObject();
        const QJsonValue name = fields.value(QStringLiteral("name"));
        TemplateSlot result;
        result.name = name.toString();
        // Exactly two fields: the name and one that depends on the kind of item. Names are
        // compared with all slots read so far in the file, so the second of two equal names is the
        // one refused.
        bool good = m_version >= CompositionFile::kVersion && value.isObject() && fields.size() == 2 && name.isString()
            && TemplateSlot::nameProblem(result.name) == TemplateSlot::NameProblem::None
            && !m_slotNames.contains(result.name);
        // An item with words needs its default words and a placed picture needs a crop. The notice
        // card is a picture but not a placed one, so it ends in the last branch and cannot be a
        // slot.
        if (good && item.can().text) {
            const QJsonValue words = fields.value(QStringLiteral("words"));
            result.words = words.toString();
            good = words.isString() && result.words.size() <= CompositionFile::kMaxCaptionLength;
        } else if (good && item.can().picture && item.can().placed) {
            const QString crop = fields.value(QStringLiteral("crop")).toString();
            good = slotCropNames().values().contains(crop);
            if (good)
                result.crop = slotCropNames().key(crop);
        } else {
            good = false;
        }
        if (!good) {
            fail(CompositionFile::Refusal::BadSlot, result.name);
            return std::nullopt;
        }
        // Recorded only after every check, so the set holds the names of accepted slots alone.
        m_slotNames.insert(result.name);
        return result;
    }

    // An item's soft shadow: absent, none; present (from version 4 on), whole
    // offsets of -40 to 40, a whole blur of 0-20 and a colour.
    std::optional<Composition::ItemShadow> shadow(const QJsonObject &object, int id)
    {
        const QJsonValue value = object.value(QStringLiteral("shadow"));
        if (value.isUndefined())
            return std::nullopt;
        if (m_version < CompositionFile::kVersion) {
            m_bad = true;
            return std::nullopt;
        }
        const QJsonObject fields = value.toObject();
        // Writes to out only when the value is a whole number in range; otherwise the default of
        // the shadow stays and the false result stops the chain below.
        const auto whole = [&fields](const QString &key, int least, int most, int &out) {
            const QJsonValue number = fields.value(key);
            const double v = number.toDouble(std::nan(""));
            if (!number.isDouble() || !std::isfinite(v) || v != std::floor(v) || v < least || v > most)
                return false;
            out = static_cast<int>(v);
            return true;
        };
        using Shadow = Composition::ItemShadow;
        Shadow result;
        const QJsonValue colour = fields.value(QStringLiteral("colour"));
        // Four fields and no more: dx, dy, blur and colour. The type of colour is tested last,
        // which makes it safe to parse once good is true.
        bool good = value.isObject() && fields.size() == 4
            && whole(QStringLiteral("dx"), -Shadow::kMaxOffset, Shadow::kMaxOffset, result.dx)
            && whole(QStringLiteral("dy"), -Shadow::kMaxOffset, Shadow::kMaxOffset, result.dy)
            && whole(QStringLiteral("blur"), 0, Shadow::kMaxBlur, result.blur) && colour.isString();
        if (good) {
            result.colour = QColor::fromString(colour.toString());
            // The numbers have passed already, so what valid() adds at this point is the test that
            // the colour could be parsed.
            good = result.valid();
        }
        if (!good) {
            fail(CompositionFile::Refusal::BadShadow, QString::number(id));
            return std::nullopt;
        }
        return result;
    }

    // A picture's crop: absent, the picture is drawn whole; present (from the
    // version that knows masks on), a known shape and a rectangle of shares
    // of the picture, not empty and not past its edges.
    std::optional<PictureCrop> crop(const QJsonObject &object, const QString &entry)
    {
        const QJsonValue value = object.value(QStringLiteral("crop"));
        if (value.isUndefined())
            return std::nullopt;
        if (m_version < CompositionFile::kShapedVersion) {
            m_bad = true;
            return std::nullopt;
        }
        const QJsonObject fields = value.toObject();
        // The order matters: the shape stands first, and the loop below takes share i from key i +
        // 1, giving left, top, width and height as QRectF expects them.
        const QStringList keys{QStringLiteral("shape"), QStringLiteral("left"), QStringLiteral("top"),
                               QStringLiteral("width"), QStringLiteral("height")};
        PictureCrop result;
        bool good = value.isObject() && fields.size() == keys.size();
        const QString shape = fields.value(QStringLiteral("shape")).toString();
        good = good && cropNames().values().contains(shape);
        if (good)
            result.shape = cropNames().key(shape);
        double share[4] = {};
        for (int i = 0; good && i < 4; ++i) {
            const QJsonValue number = fields.value(keys.at(i + 1));
            share[i] = number.toDouble(std::nan(""));
            // Each share is checked by itself only. Left 0.7 with width 0.5 passes this loop
            // although it reaches 1.2, so the rectangle as a whole is left to valid() afterwards.
            good = number.isDouble() && std::isfinite(share[i]) && share[i] >= 0 && share[i] <= 1;
        }
        result.rect = QRectF(share[0], share[1], share[2], share[3]);
        if (!good || !result.valid()) {
            fail(CompositionFile::Refusal::BadCrop, entry);
            return std::nullopt;
        }
        return result;
    }

    // A picture's cut-out: absent, the picture is drawn whole; present (from
    // the version that knows masks on), a PNG entry of 8-bit grey at the
    // picture's own size, checked from its header before it is decoded.
    QImage mask(const QJsonObject &object, QSize own)
    {
        const QJsonValue value = object.value(QStringLiteral("mask"));
        if (value.isUndefined())
            return {};
        // A mask in a file from before masks, or one that is not a string, is malformed. Trouble
        // with the entry itself gives BadMask below.
        if (m_version < CompositionFile::kShapedVersion || !value.isString()) {
            m_bad = true;
            return {};
        }
        const QString entry = value.toString();
        const auto bytes = m_entries.constFind(entry);
        // The folder is required here for the same reason as with pictures: no other entry may
        // stand in for a mask.
        if (!entry.startsWith(kMaskFolder) || bytes == m_entries.cend()) {
            fail(CompositionFile::Refusal::BadMask, entry);
            return {};
        }
        QByteArray data(*bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // With the automatic turn off, the decoded image keeps the size the header states, which
        // the check after decoding depends on.
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        // Only the header has been read so far. The size is accepted either way round, 300 x 200
        // or 200 x 300 for the same picture, because a picture may be stored lying on its side and
        // turned upright by its decoder.
        if (!reader.canRead() || !(size == own || size == own.transposed())) {
            fail(CompositionFile::Refusal::BadMask, entry);
            return {};
        }
        // Counted with the drawn pictures, before it is decoded.
        m_maskBytes += qint64(size.width()) * size.height();
        // A mask takes one byte a pixel, so one of 2000 x 1000 adds 2,000,000. The total runs over
        // all masks of the file and is tested before the pixels are decoded, so that many small
        // entries cannot unpack into more memory than allowed. Masks are not shared: an entry used
        // by two items counts twice.
        if (m_maskBytes > CompositionFile::kMaxDrawnBytes) {
            fail(CompositionFile::Refusal::PicturesOverBudget, entry);
            return {};
        }
        QImage decoded;
        // The tests run from left to right: a file that ends early is not decoded at all, and the
        // image is measured only after it was read.
        if (PictureCompleteness::endsEarly(data, "png") || !reader.read(&decoded) || !PictureMask::fits(decoded, own)
            || decoded.size() != size) {
            fail(CompositionFile::Refusal::BadMask, entry);
            return {};
        }
        return decoded;
    }

    // The font's letter height in pixels, a point being 1/72 inch at 96 dpi.
    static qreal fontPixels(const QFont &font)
    {
        // QFont reports a pixel size of -1 when its size was given in points. 12 points then make
        // 12 * 96 / 72 = 16 pixels.
        return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    }

    // A font Qt can lay out and draw, within the sizes a caption can need.
    static bool drawableFont(const QFont &font)
    {
        // The comparison uses the absolute value, which also lets through the -1 that Qt gives as
        // the point size of a font set in pixels. Infinite and NaN values fail first.
        const auto within = [](qreal value, qreal highest) {
            return std::isfinite(value) && std::abs(value) <= highest;
        };
        return font.pixelSize() <= CompositionFile::kMaxFontPixels
            && within(font.pointSizeF(), CompositionFile::kMaxFontPoints)
            && within(font.letterSpacing(), CompositionFile::kMaxFontSpacing)
            && within(font.wordSpacing(), CompositionFile::kMaxFontSpacing);
    }

    // Gives every picture its saved size, to be decoded when first drawn or
    // hit; a file and size met again shares the first one's decoding. False,
    // deferring nothing, when the distinct decodings together would hold more
    // than kMaxDrawnBytes.
    static bool deferPictures(Composition &composition, const QList<QSize> &sizes, const QList<QSize> &ownSizes,
                              qint64 maskBytes)
    {
        // Items of one archive entry share its bytes: their storage names the file.
        using Key = QPair<quintptr, QSize>;
        // The address identifies the archive entry without comparing contents. It works because
        // nothing has written to the items' bytes since readItem copied them from the entries; a
        // write would give an item storage of its own.
        const auto keyOf = [&composition, &sizes](qsizetype i) {
            return qMakePair(quintptr(composition.items.at(i).bytes.constData()), sizes.at(i));
        };
        QSet<Key> distinct;
        // The masks are decoded already and use up part of the budget before the first picture is
        // counted.
        qint64 drawnBytes = maskBytes;
        for (qsizetype i = 0; i < composition.items.size(); ++i) {
            // Captions and text items have an invalid size. A repeated pair of entry and size
            // costs nothing more, but the same entry drawn at another size is a decoding of its
            // own.
            if (!sizes.at(i).isValid() || distinct.contains(keyOf(i)))
                continue;
            distinct.insert(keyOf(i));
            // Four bytes a pixel, so 2000 x 1500 adds 12,000,000. Starting with a 64-bit 4 makes
            // the whole product 64 bits wide.
            drawnBytes += qint64(4) * sizes.at(i).width() * sizes.at(i).height();
            if (drawnBytes > CompositionFile::kMaxDrawnBytes)
                return false;
        }
        // A second pass, begun only once the total is known to fit, so a refused composition has
        // not been touched.
        QHash<Key, ItemPicture> first;
        for (qsizetype i = 0; i < composition.items.size(); ++i) {
            if (!sizes.at(i).isValid())
                continue;
            Composition::Item &item = composition.items[i];
            const auto found = first.constFind(keyOf(i));
            if (found != first.cend()) {
                // Taking a copy of the first item's picture is what lets the two share one
                // decoding; a new deferred picture would be decoded again.
                item.picture = *found;
                continue;
            }
            item.picture = ItemPicture::deferred(item.bytes, sizes.at(i), ownSizes.at(i));
            first.insert(keyOf(i), item.picture);
        }
        return true;
    }

    void fail(CompositionFile::Refusal refusal, const QString &detail)
    {
        // The first refusal stays. Helpers may therefore go on after trouble, and what they find
        // later, often a result of it, does not replace the message.
        if (m_refusal == CompositionFile::Refusal::None) {
            m_refusal = refusal;
            m_detail = detail;
        }
    }

    const QHash<QString, QByteArray> &m_entries;
    QString m_name;
    // Set for faults that have no refusal of their own and never cleared; read() turns it into
    // Malformed.
    bool m_bad = false;
    // Replaced by the file's version before any item is read, since the readers of optional parts
    // decide by it what the file may hold.
    int m_version = 1;
    qint64 m_maskBytes = 0;
    QSet<QString> m_slotNames;
    QSize m_pictureSize;
    QSize m_ownSize;
    CompositionFile::Refusal m_refusal = CompositionFile::Refusal::None;
    QString m_detail;
};

}  // namespace

QString CompositionFile::sourceName(const QString &source)
{
    // A path written on Windows may part its folders with backslashes.
    const qsizetype cut = std::max(source.lastIndexOf(QLatin1Char('/')), source.lastIndexOf(QLatin1Char('\\')));
    // "C:\pictures\cat.png" gives "cat.png". With no separator both searches return -1, so the cut
    // starts at 0 and the whole text is kept. A path that ends in a separator gives an empty name.
    return source.mid(cut + 1);
}

QString CompositionFile::reasonText(Refusal refusal, const QString &name)
{
    QString shown = name;
    // Keeps both ends of a long name and puts an ellipsis between them, so the file's ending stays
    // visible. With a limit of 40 it would be 19 characters, the ellipsis and 20 characters, 40
    // together.
    if (shown.size() > OwnPicture::kShownNameLength)
        shown = shown.left(OwnPicture::kShownNameLength / 2 - 1) + QChar(0x2026)
            + shown.right(OwnPicture::kShownNameLength / 2);
    const QString quoted = QStringLiteral("「%1」").arg(shown);
    // The switch has no default on purpose of use: compilers can then warn when a new refusal has
    // no message.
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Unreadable:
        return quoted + QStringLiteral("读不出来，没有打开");
    case Refusal::NotAFile:
        return quoted + QStringLiteral("不是 Pelmora 工程文件");
    case Refusal::UnsafeEntry:
        return quoted + QStringLiteral("里有不安全的路径，没有打开");
    case Refusal::TooLarge:
        return quoted + QStringLiteral("解开后太大了，没有打开");
    case Refusal::Damaged:
        return quoted + QStringLiteral("已经损坏，没有打开");
    case Refusal::Malformed:
        return quoted + QStringLiteral("的内容看不懂，可能已经损坏");
    case Refusal::Newer:
        return quoted + QStringLiteral("是新版 Pelmora 保存的，请先升级再打开");
    case Refusal::MissingPicture:
        return quoted + QStringLiteral("缺了一张图片，没有打开");
    case Refusal::PictureTooLarge:
        // The limits are spelled out in the message, so a change to the byte or side limit of
        // OwnPicture has to be made in this text too.
        return quoted + QStringLiteral("里的图片超过 64 MB 或边长超过 16384，没有打开");
    case Refusal::BadPicture:
        return quoted + QStringLiteral("里有一张图片坏了，没有打开");
    case Refusal::FontOutOfRange:
        return quoted + QStringLiteral("里的文字字号大得画不出来，没有打开");
    case Refusal::TextTooLong:
        return quoted + QStringLiteral("里的文字太长了，没有打开");
    case Refusal::PictureOverdrawn:
        return quoted + QStringLiteral("里有一张图片要画得比原图还大，没有打开");
    case Refusal::PicturesOverBudget:
        return quoted + QStringLiteral("里的图片加起来太大了，没有打开");
    case Refusal::BadMask:
        return quoted + QStringLiteral("里有一张图片的抠图坏了，没有打开");
    case Refusal::BadCrop:
        return quoted + QStringLiteral("里有一张图片的裁剪坏了，没有打开");
    case Refusal::BadBorder:
        return quoted + QStringLiteral("里有一项的描边坏了，没有打开");
    case Refusal::BadSlot:
        return quoted + QStringLiteral("里的模板槽坏了（没有名字、名字重复或太长），没有打开");
    case Refusal::GroupMissingItem:
        return quoted + QStringLiteral("里有一个组合用到了不存在的图层，没有打开");
    case Refusal::GroupItemTwice:
        return quoted + QStringLiteral("里有一个图层被组合了两次，没有打开");
    case Refusal::GroupNested:
        return quoted + QStringLiteral("里有组合套在组合里，没有打开");
    case Refusal::BadText:
        return quoted + QStringLiteral("里有一段文字的设置坏了，没有打开");
    case Refusal::BadShadow:
        return quoted + QStringLiteral("里有一项的阴影坏了，没有打开");
    }
    return {};
}

CompositionFile::Loaded CompositionFile::fromBytes(const QByteArray &bytes, const QString &name)
{
    // Limits the archive before unpacking, each entry by itself, and all entries together. The
    // limit for one entry is the one for a picture file, as pictures are the largest things
    // stored.
    ZipArchive::Limits limits;
    limits.maxArchiveBytes = kMaxUnpackedBytes;
    limits.maxEntryBytes = OwnPicture::kMaxBytes;
    limits.maxTotalBytes = kMaxUnpackedBytes;
    const ZipArchive::ReadResult archive = ZipArchive::read(bytes, limits);
    const auto refuse = [&name](Refusal refusal) {
        Loaded loaded;
        loaded.refusal = refusal;
        loaded.reason = reasonText(refusal, name);
        return loaded;
    };
    switch (archive.refusal) {
    case ZipArchive::Refusal::None:
        break;
    case ZipArchive::Refusal::NotAnArchive:
        return refuse(Refusal::NotAFile);
    case ZipArchive::Refusal::UnsafeName:
        return refuse(Refusal::UnsafeEntry);
    case ZipArchive::Refusal::TooLarge:
        // A picture is held to the own pictures' byte limit, the rest to the total.
        return refuse(archive.detail.startsWith(kPictureFolder) ? Refusal::PictureTooLarge : Refusal::TooLarge);
    case ZipArchive::Refusal::Damaged:
        return refuse(Refusal::Damaged);
    case ZipArchive::Refusal::Unreadable:
        return refuse(Refusal::Unreadable);
    }
    // Names lead to bytes from here on. The bytes are shared with the archive's entries, not
    // copied.
    QHash<QString, QByteArray> entries;
    for (const ZipArchive::Entry &entry : archive.entries)
        entries.insert(entry.name, entry.bytes);
    // A sound zip archive without the document entry is simply some other kind of file, so it is
    // not called damaged.
    const auto document = entries.constFind(kDocumentEntry);
    if (document == entries.cend())
        return refuse(Refusal::NotAFile);
    // The document has a limit of its own, checked before the JSON parser has to build a tree from
    // it.
    if (document->size() > kMaxDocumentBytes)
        return refuse(Refusal::TooLarge);
    // The reader lives only for this expression, so its reference to the local entries stays valid
    // throughout.
    return DocumentReader(entries, name).read(*document);
}

CompositionFile::Loaded CompositionFile::read(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QFileInfo info(path);
    Loaded loaded;
    // The three checks on the file's information come first and open nothing: a missing file is
    // unreadable, a folder is no project file, and a file over the limit is not loaded.
    if (!info.exists()) {
        loaded.refusal = Refusal::Unreadable;
    } else if (!info.isFile()) {
        loaded.refusal = Refusal::NotAFile;
    } else if (info.size() > kMaxUnpackedBytes) {
        loaded.refusal = Refusal::TooLarge;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            loaded.refusal = Refusal::Unreadable;
        } else {
            // One byte more than allowed is asked for, so a file that has grown since its size was
            // checked shows up as too large, while the memory used stays bounded.
            const QByteArray bytes = file.read(kMaxUnpackedBytes + 1);
            if (file.error() != QFileDevice::NoError)
                loaded.refusal = Refusal::Unreadable;
            else if (bytes.size() > kMaxUnpackedBytes)
                loaded.refusal = Refusal::TooLarge;
            else
                return fromBytes(bytes, name);
        }
    }
    // Only refusals found before unpacking arrive here; fromBytes fills in its own reason.
    loaded.reason = reasonText(loaded.refusal, name);
    return loaded;
}

namespace {

// The archive entry of each item's picture, in item order (empty for captions).
// Each distinct picture is named once, on the pool's threads; `meanwhile` runs
// on the calling thread while they work.
QList<QString> pictureEntries(const Composition &composition, const std::function<void()> &meanwhile = {})
{
    // Copies of a picture share its bytes.
    QHash<const char *, qsizetype> first;
    // Holds for each item the index of its name in distinct, with -1 for an item that has no
    // picture.
    QList<qsizetype> nameOf(composition.items.size(), -1);
    std::vector<const QByteArray *> distinct;
    for (qsizetype i = 0; i < composition.items.size(); ++i) {
        const Composition::Item &item = composition.items.at(i);
        if (!item.can().picture)
            continue;
        // Empty arrays are not looked up, because unrelated ones may have the same data address.
        // Equal bytes in separate storage are hashed twice, but get the same name from their
        // content.
        const auto found = item.bytes.isEmpty() ? first.cend() : first.constFind(item.bytes.constData());
        if (found != first.cend()) {
            nameOf[i] = *found;
            continue;
        }
        nameOf[i] = qsizetype(distinct.size());
        first.insert(item.bytes.constData(), nameOf[i]);
        distinct.push_back(&item.bytes);
    }
    // Sized in full before any thread starts. Each job writes only its own element and the vector
    // never grows, so no lock is needed.
    std::vector<QString> names(distinct.size());
    {
        QThreadPool pool;
        for (size_t n = 0; n < distinct.size(); ++n)
            pool.start([&names, &distinct, n] { names[n] = pictureEntry(*distinct[n]); });
        // Runs after all jobs are queued, so the calling thread's work overlaps with theirs. It
        // must not change the items, whose bytes the jobs are reading.
        if (meanwhile)
            meanwhile();
        // The jobs hold references to names and distinct, so they have to be finished before the
        // names are read.
        pool.waitForDone();
    }
    QList<QString> entries;
    entries.reserve(composition.items.size());
    for (const qsizetype n : nameOf)
        entries.append(n < 0 ? QString() : names[size_t(n)]);
    return entries;
}

// Each item's mask as a PNG entry, in item order (empty for an item without one).
QList<ZipArchive::Entry> maskEntries(const Composition &composition)
{
    QList<ZipArchive::Entry> entries;
    entries.reserve(composition.items.size());
    for (const Composition::Item &item : composition.items) {
        // An empty entry keeps the list in step with the items, which json() and toBytes() use by
        // index.
        if (item.mask.isNull() || !item.isPicture()) {
            entries.append(ZipArchive::Entry());
            continue;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A mask that cannot be encoded also leaves an empty entry. toBytes tells this from an
        // item with no mask by looking at the item again, and gives up the save.
        if (!item.mask.convertToFormat(QImage::Format_Grayscale8).save(&buffer, "PNG")) {
            entries.append(ZipArchive::Entry());
            continue;
        }
        // A PNG is compressed already.
        entries.append(
            {kMaskFolder + QString::fromLatin1(ContentDigest::sha1Hex(png)) + QStringLiteral(".png"), png, false});
    }
    return entries;
}

// Both lists must have one element for each item, in item order. Along the way the flags below
// note which features occur, and from them the version is chosen at the end.
QByteArray json(const Composition &composition, const QList<QString> &pictures, const QList<ZipArchive::Entry> &masks)
{
    bool moving = false;
    bool masked = false;
    bool slotted = false;
    // The groups of two or more items, in the order their first items are
    // drawn; a group of one is no group.
    QList<QList<int>> groupMembers;
    {
        // For items 11 to 14 in groups 5, 2, 5 and 2 the result is [11, 13] and [12, 14], which
        // open as groups 1 and 2. Groups with one item left are dropped, since reading refuses
        // fewer than two members.
        QList<int> seen;
        for (const Composition::Item &item : composition.items) {
            if (item.group == 0 || seen.contains(item.group))
                continue;
            seen << item.group;
            const QList<int> members = composition.groupMembers(item.group);
            if (members.size() > 1)
                groupMembers << members;
        }
    }
    QJsonArray groups;
    for (const QList<int> &members : std::as_const(groupMembers)) {
        QJsonArray ids;
        for (const int id : members)
            ids.append(id);
        groups.append(QJsonObject{{QStringLiteral("members"), ids}});
    }
    bool texts = false;
    bool shadowed = false;
    // Kept apart from texts so that an upright caption does not by itself raise the version.
    bool turnedCaption = false;
    QJsonArray items;
    for (qsizetype index = 0; index < composition.items.size(); ++index) {
        const Composition::Item &item = composition.items.at(index);
        QJsonObject object{
            {QStringLiteral("id"), item.id},       {QStringLiteral("kind"), kindNames().value(item.kind)},
            {QStringLiteral("left"), item.left},   {QStringLiteral("top"), item.top},
            {QStringLiteral("layer"), item.layer}, {QStringLiteral("zoomH"), item.zoomH},
            {QStringLiteral("zoomV"), item.zoomV}, {QStringLiteral("angle"), item.angle},
            {QStringLiteral("flipH"), item.flipH}, {QStringLiteral("flipV"), item.flipV},
        };
        // A still item gets no motion key at all, so a composition without movement can keep the
        // oldest version.
        if (item.motion.moves()) {
            object.insert(QStringLiteral("motion"),
                          QJsonObject{{QStringLiteral("kind"), motionNames().value(item.motion.kind)},
                                      {QStringLiteral("periodMs"), item.motion.periodMs}});
            moving = true;
        }
        if (item.isTextItem()) {
            texts = true;
            const Composition::TextStyle &style = item.textStyle;
            object.insert(QStringLiteral("text"), item.text);
            object.insert(QStringLiteral("family"), item.font.family());
            object.insert(QStringLiteral("pixelSize"), TextLayout::pixelSizeOf(item.font));
            object.insert(QStringLiteral("bold"), item.font.bold());
            object.insert(QStringLiteral("italic"), item.font.italic());
            object.insert(QStringLiteral("colour"), colourText(item.colour));
            object.insert(QStringLiteral("outline"),
                          item.outline
                              ? QJsonValue(QJsonObject{{QStringLiteral("colour"), colourText(item.outline->colour)},
                                                       {QStringLiteral("width"), item.outline->width}})
                              : QJsonValue(QJsonValue::Null));
            object.insert(QStringLiteral("align"), alignNames().value(style.align));
            object.insert(QStringLiteral("writing"), writingNames().value(style.writing));
            object.insert(QStringLiteral("lineSpacing"), style.lineSpacing);
            // An empty box is written as null, because reading accepts only sides of at least 1.
            object.insert(QStringLiteral("box"),
                          style.box.isEmpty()
                              ? QJsonValue(QJsonValue::Null)
                              : QJsonValue(QJsonObject{{QStringLiteral("width"), style.box.width()},
                                                       {QStringLiteral("height"), style.box.height()}}));
            object.insert(QStringLiteral("backdrop"),
                          style.backdrop
                              ? QJsonValue(QJsonObject{{QStringLiteral("colour"), colourText(style.backdrop->colour)},
                                                       {QStringLiteral("padding"), style.backdrop->padding},
                                                       {QStringLiteral("radius"), style.backdrop->radius}})
                              : QJsonValue(QJsonValue::Null));
        } else if (item.can().text) {
            // Programs before kVersion drew a caption upright whatever its angle.
            turnedCaption = turnedCaption || item.angle != 0;
            object.insert(QStringLiteral("text"), item.text);
            // Captions store the whole font as Qt describes it, while text items store family,
            // size, bold and italic in fields of their own; the two kinds are read back along
            // different paths.
            object.insert(QStringLiteral("font"), item.font.toString());
            object.insert(QStringLiteral("colour"), colourText(item.colour));
            object.insert(QStringLiteral("outline"),
                          item.outline
                              ? QJsonValue(QJsonObject{{QStringLiteral("colour"), colourText(item.outline->colour)},
                                                       {QStringLiteral("width"), item.outline->width}})
                              : QJsonValue(QJsonValue::Null));
        } else {
            object.insert(QStringLiteral("picture"), pictures.at(index));
            object.insert(QStringLiteral("source"), CompositionFile::sourceName(item.source));
            // This is the drawn size, not the size in the file's header. The bytes alone do not
            // give it back, since a picture may have been shrunk to fit the canvas.
            object.insert(QStringLiteral("width"), item.picture.width());
            object.insert(QStringLiteral("height"), item.picture.height());
            // An empty name means that the item has no mask entry, so the key is left out.
            if (!masks.at(index).name.isEmpty()) {
                object.insert(QStringLiteral("mask"), masks.at(index).name);
                masked = true;
            }
            // Reading refuses the whole file over a bad crop, so one that is not valid is left out
            // and the picture is saved whole. The shadow below is handled alike.
            if (item.crop && item.crop->valid()) {
                object.insert(QStringLiteral("crop"),
                              QJsonObject{{QStringLiteral("shape"), cropNames().value(item.crop->shape)},
                                          {QStringLiteral("left"), item.crop->rect.left()},
                                          {QStringLiteral("top"), item.crop->rect.top()},
                                          {QStringLiteral("width"), item.crop->rect.width()},
                                          {QStringLiteral("height"), item.crop->rect.height()}});
                // The flag stands for everything that came with kShapedVersion: masks, crops and
                // borders.
                masked = true;
            }
        }
        if (item.slot) {
            QJsonObject slot{{QStringLiteral("name"), item.slot->name}};
            // A slot carries its name and one more field: the default words for an item with
            // words, the crop for any other.
            if (item.can().text)
                slot.insert(QStringLiteral("words"), item.slot->words);
            else
                slot.insert(QStringLiteral("crop"), slotCropNames().value(item.slot->crop));
            object.insert(QStringLiteral("slot"), slot);
            slotted = true;
        }
        if (item.shapeOutline) {
            object.insert(QStringLiteral("border"),
                          QJsonObject{{QStringLiteral("width"), item.shapeOutline->width},
                                      {QStringLiteral("colour"), colourText(item.shapeOutline->colour)}});
            masked = true;
        }
        if (item.shadow && item.shadow->valid()) {
            object.insert(QStringLiteral("shadow"),
                          QJsonObject{{QStringLiteral("dx"), item.shadow->dx},
                                      {QStringLiteral("dy"), item.shadow->dy},
                                      {QStringLiteral("blur"), item.shadow->blur},
                                      {QStringLiteral("colour"), colourText(item.shadow->colour)}});
            shadowed = true;
        }
        items.append(object);
    }
    if (composition.templateInfo)
        slotted = true;
    // A turned caption is written in the version that brought text items.
    texts = texts || turnedCaption;
    // The version is picked from the most demanding feature down, so a composition is marked no
    // newer than its features need and older programs can open the simpler ones. One that both
    // moves and has a cropped picture gets kShapedVersion, and one shadow is enough for kVersion.
    QJsonObject root{
        {QStringLiteral("format"), kFormatName},
        {QStringLiteral("version"),
         slotted || texts || shadowed || !groups.isEmpty() ? CompositionFile::kVersion
             : masked                                      ? CompositionFile::kShapedVersion
             : moving                                      ? CompositionFile::kMovingVersion
                                                           : CompositionFile::kStillVersion},
        {QStringLiteral("canvas"),
         QJsonObject{{QStringLiteral("width"), composition.canvasSize.width()},
                     {QStringLiteral("height"), composition.canvasSize.height()}}},
        {QStringLiteral("area"),
         QJsonObject{{QStringLiteral("left"), composition.area.left()},
                     {QStringLiteral("top"), composition.area.top()},
                     {QStringLiteral("width"), composition.area.width()},
                     {QStringLiteral("height"), composition.area.height()}}},
        {QStringLiteral("ground"), colourText(composition.ground)},
        {QStringLiteral("output"),
         QJsonObject{{QStringLiteral("width"), optionalInt(composition.outputSize.width)},
                     {QStringLiteral("height"), optionalInt(composition.outputSize.height)}}},
        {QStringLiteral("items"), items},
    };
    // The template and the groups are added only when present, because reading takes a missing key
    // as none and refuses these keys in a file of an older version.
    if (composition.templateInfo)
        root.insert(
            QStringLiteral("template"),
            QJsonObject{{QStringLiteral("name"), composition.templateInfo->name},
                        {QStringLiteral("keywords"), QJsonArray::fromStringList(composition.templateInfo->keywords)}});
    if (!groups.isEmpty())
        root.insert(QStringLiteral("groups"), groups);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace

QByteArray CompositionFile::documentJson(const Composition &composition)
{
    // Builds the same document that a save would store, but does not check that the pictures can
    // be stored; toBytes does that itself.
    return json(composition, pictureEntries(composition), maskEntries(composition));
}

QImage CompositionFile::thumbnail(const Composition &composition)
{
    const QSize canvas = composition.canvasSize;
    if (canvas.isEmpty())
        return {};
    // A canvas of 800 x 400 fitted into a side of 200 would give 200 x 100. A very flat one, 16000
    // x 10, would round to a height of 0, so each side is raised to at least 1.
    const QSize size = canvas.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Drawn straight at its own size: each item goes through one smooth
    // transform from its source, instead of the whole canvas being drawn at
    // full size (every picture scaled and turned) and shrunk afterwards.
    const bool opaque = composition.ground.alpha() == 255;
    // An opaque ground needs no alpha channel. Any other gets one and starts transparent, so the
    // ground colour itself is not painted then.
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(opaque ? composition.ground : QColor(Qt::transparent));
    // The smaller ratio is used because rounding can make the two differ slightly, and the drawing
    // should keep its proportions and fit both ways.
    const qreal scale = std::min(qreal(size.width()) / canvas.width(), qreal(size.height()) / canvas.height());
    QPainter painter(&image);
    // The order counts. The clip is set in canvas pixels while the origin is still the canvas's
    // corner; only then does the origin move to the area's corner, from which the items' places
    // are measured.
    painter.scale(scale, scale);
    painter.setClipRect(composition.area);
    painter.translate(composition.area.topLeft());
    // The area as the items see it, starting at 0, 0. Items whose painted part lies wholly outside
    // would be clipped away, so they are skipped before any costly drawing.
    const QRect exposed(QPoint(0, 0), composition.area.size());
    for (const Composition::Item &item : composition.items) {
        const ItemShape shape(item);
        if (shape.paintedRect().intersects(exposed))
            shape.paintThrough(painter);
    }
    // Painting has to be over before the image is handed out.
    painter.end();
    return image;
}

QByteArray CompositionFile::toBytes(const Composition &composition)
{
    // The thumbnail is drawn while the pictures are named.
    QImage small;
    const QList<QString> pictures =
        pictureEntries(composition, [&small, &composition] { small = thumbnail(composition); });
    const QList<ZipArchive::Entry> masks = maskEntries(composition);
    QList<ZipArchive::Entry> entries;
    // The last value says whether the entry is worth compressing. Text is; the pictures, masks and
    // preview below are not.
    entries.append({kDocumentEntry, json(composition, pictures, masks), true});
    QSet<QString> stored;
    for (qsizetype index = 0; index < composition.items.size(); ++index) {
        const Composition::Item &item = composition.items.at(index);
        if (!item.can().picture)
            continue;
        // An empty result means that nothing can be saved. Missing bytes, a picture that is null
        // or a mask that did not encode would give a file that opens with something lost or not at
        // all, so the save fails as a whole.
        if (item.bytes.isEmpty() || item.picture.isNull() || (!item.mask.isNull() && masks.at(index).name.isEmpty()))
            return {};
        const QString &entry = pictures.at(index);
        // Names come from the content, so an equal name means equal bytes and one copy is enough.
        // Every item that shows the picture refers to that one entry.
        if (stored.contains(entry))
            continue;
        stored.insert(entry);
        // Picture files are compressed already; stored as they are, they cost no time.
        entries.append({entry, item.bytes, false});
    }
    // Masks follow the same rule, and share the set of stored names with the pictures, from which
    // their folder keeps them apart.
    for (const ZipArchive::Entry &mask : masks) {
        if (mask.name.isEmpty() || stored.contains(mask.name))
            continue;
        stored.insert(mask.name);
        entries.append(mask);
    }
    // The preview is made at every save and looked at seldom: packed quickly.
    const QByteArray png = PngWriter::encode(small, PngWriter::kQuickDeflateLevel);
    // The preview is required as well: without one, as for an empty canvas, there is no file.
    if (png.isEmpty())
        return {};
    entries.append({kThumbnailEntry, png, false});
    return ZipArchive::write(entries);
}

bool CompositionFile::write(const QString &path, const Composition &composition, bool replace)
{
    // The whole archive is built in memory before the disk is touched, so a composition that
    // cannot be saved leaves an existing file as it was.
    const QByteArray bytes = toBytes(composition);
    if (bytes.isEmpty())
        return false;
    if (replace)
        return NewFile::replace(path, bytes);
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The callback offers the wanted name first and an empty one once that name has been lost, so
    // no other name is tried in its place. An empty result from NewFile::write counts as failure.
    return !NewFile::write(info.absolutePath(), bytes, [&name](const QString &lost) {
                return lost.isEmpty() ? name : QString();
            }).isEmpty();
}
