// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/render_service.h"

#include "document/composition_file.h"
#include "document/renderer.h"
#include "document/template_slot.h"
#include "export/animation_frames.h"
#include "runtime/own_picture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <cstdio>

namespace {

using Failure = RenderService::Failure;

// Answered by both routes that take a key in their path, before a request's fields are read or a
// worker is asked.
Failure unknownTemplate(const QString &key)
{
    return {404, "unknown_template", QStringLiteral("没有叫「%1」的模板哦，先看看 /templates 里有哪些吧").arg(key),
            QStringLiteral("There is no template called \"%1\"; GET /templates lists them").arg(key)};
}

Failure tooManyTexts(int max)
{
    return {400, "too_many_texts", QStringLiteral("文字给多了：这个模板最多放 %1 段文字").arg(max),
            QStringLiteral("Too many texts: this template takes at most %1").arg(max)};
}

// Reported by inputsOf when a slot among the first `min` has neither given words nor default
// words, so a request with fewer texts than `min` can still pass when the template's defaults
// cover the rest.
Failure tooFewTexts(int min)
{
    return {400, "too_few_texts", QStringLiteral("文字给少了：这个模板至少要 %1 段文字").arg(min),
            QStringLiteral("Too few texts: this template takes at least %1").arg(min)};
}

Failure tooManyPictures(int max)
{
    return {400, "too_many_pictures", QStringLiteral("图片给多了：这个模板最多放 %1 张图片").arg(max),
            QStringLiteral("Too many pictures: this template takes at most %1").arg(max)};
}

Failure tooFewPictures(int min)
{
    return {400, "too_few_pictures", QStringLiteral("图片给少了：这个模板要 %1 张图片").arg(min),
            QStringLiteral("Too few pictures: this template takes %1").arg(min)};
}

// Found only while rendering, once the words are in the composition and can be measured against
// the item's box. textTooLong is the cheaper check by length that inputsOf makes before a worker
// is involved.
Failure textDoesNotFit(const QString &slot)
{
    return {400, "text_does_not_fit", QStringLiteral("「%1」的文字太长了，放不进它的框").arg(slot),
            QStringLiteral("The text of \"%1\" does not fit its box").arg(slot)};
}

Failure notAPicture(const QString &slot)
{
    return {
        400, "not_a_picture", QStringLiteral("给「%1」的不是能用的图片（要 PNG、JPEG、GIF、BMP 或 WebP）").arg(slot),
        QStringLiteral("What was given for \"%1\" is not a usable picture (PNG, JPEG, GIF, BMP or WebP)").arg(slot)};
}

// Used in two places: inputsOf refuses by byte count alone, and render refuses what OwnPicture
// finds too large when it reads the bytes. The limits in the message come from the OwnPicture
// constants, so they follow a change there.
Failure pictureTooLarge(const QString &slot)
{
    return {413, "picture_too_large",
            QStringLiteral("给「%1」的图片太大了：最多 %2 MB，边长最多 %3")
                .arg(slot)
                .arg(OwnPicture::kMaxBytes / (1024 * 1024))
                .arg(OwnPicture::kMaxSide),
            QStringLiteral("The picture for \"%1\" is over the limits: %2 MB, %3 pixels a side")
                .arg(slot)
                .arg(OwnPicture::kMaxBytes / (1024 * 1024))
                .arg(OwnPicture::kMaxSide)};
}

Failure unknownField(const QString &name)
{
    return {400, "unknown_field", QStringLiteral("不认识「%1」这一项").arg(name),
            QStringLiteral("Unknown field \"%1\"").arg(name)};
}

Failure badField(const QString &name)
{
    return {400, "bad_field", QStringLiteral("「%1」这一项的值不对").arg(name),
            QStringLiteral("The value of \"%1\" is not usable").arg(name)};
}

Failure unsupportedFormat(const QString &format)
{
    return {400, "unsupported_format", QStringLiteral("不支持「%1」这种格式，可以用 png、jpg、gif 或 webp").arg(format),
            QStringLiteral("Unsupported format \"%1\"; use png, jpg, gif or webp").arg(format)};
}

Failure textTooLong(const QString &slot)
{
    return {400, "text_too_long",
            QStringLiteral("「%1」的文字太长了，最多 %2 个字").arg(slot).arg(CompositionFile::kMaxCaptionLength),
            QStringLiteral("The text of \"%1\" is longer than %2 characters")
                .arg(slot)
                .arg(CompositionFile::kMaxCaptionLength)};
}

Failure badSize()
{
    return {400, "bad_size", QStringLiteral("size 要写成 宽x高（例如 240x240）或一个数"),
            QStringLiteral("size is written as WIDTHxHEIGHT (240x240, say) or one number")};
}

// Chosen when no picture or valid set of frames comes back for the size, which is the client's to
// correct. A failure in the encoding that follows is told as renderFailed, a 500.
Failure sizeTooLarge()
{
    return {400, "size_too_large", QStringLiteral("输出像素大小太大，画不出来"),
            QStringLiteral("The output size is too large to draw")};
}

Failure badBody()
{
    return {400, "bad_body", QStringLiteral("请求的内容读不懂"), QStringLiteral("The request body cannot be read")};
}

Failure unsupportedContentType()
{
    return {415, "unsupported_content_type",
            QStringLiteral("请求内容要用 multipart/form-data、application/x-www-form-urlencoded 或 application/json"),
            QStringLiteral("Send multipart/form-data, application/x-www-form-urlencoded or application/json")};
}

// answer() recognises this code by its text to add Retry-After, so renaming it means changing the
// comparison there too.
Failure queueFull()
{
    return {503, "queue_full", QStringLiteral("忙不过来啦，排队的已经满了，稍后再试吧"),
            QStringLiteral("The render queue is full; try again shortly")};
}

// Only the request ends here. A render already started runs on to its end and its result goes
// unused; one still queued is dropped when a worker reaches it.
Failure renderTimeout()
{
    return {504, "render_timeout", QStringLiteral("这张图画得太久，超过时限了"),
            QStringLiteral("The render took longer than its time limit")};
}

// Serves three cases: an encoder that returned no bytes, an exception thrown in a route handler,
// and the value a pooled render's result holds until the job has written it.
Failure renderFailed()
{
    return {500, "render_failed", QStringLiteral("这张图没画出来"), QStringLiteral("The picture could not be made")};
}

// An answer the HTTP library made itself (a route it does not know, a body
// over the limit or one it cannot read), in the same JSON shape as ours.
Failure libraryFailure(int status)
{
    switch (status) {
    case 404:
        return {404, "not_found", QStringLiteral("没有这个地址"), QStringLiteral("No such endpoint")};
    case 413:
        return {413, "body_too_large", QStringLiteral("请求的内容太大了"),
                QStringLiteral("The request body is too large")};
    case 400:
        // A request line, header or multipart body the library cannot read.
        return {400, "bad_request", QStringLiteral("请求读不懂，看看格式对不对"),
                QStringLiteral("The request cannot be read")};
    // Keeps the library's own status and builds the code from it, so a 405 is answered with the
    // code "http_405".
    default:
        return {status, "http_" + QByteArray::number(status), QStringLiteral("请求没能处理"),
                QStringLiteral("The request could not be handled")};
    }
}

void answer(httplib::Response &res, const Failure &failure)
{
    res.status = failure.status;
    const QByteArray json = failure.json();
    res.set_content(json.constData(), std::size_t(json.size()), "application/json; charset=utf-8");
    // Tested by code and not by status, so that another failure given status 503 would not promise
    // that a retry in a second helps.
    if (failure.code == "queue_full")
        res.set_header("Retry-After", "1");
}

void answer(httplib::Response &res, const RenderService::Picture &picture)
{
    res.status = 200;
    res.set_content(picture.bytes.constData(), std::size_t(picture.bytes.size()), picture.contentType);
}

// Decodes as UTF-8 with the length given, so a zero byte inside the text does not cut it short.
// Bytes that are not valid UTF-8 become replacement characters; picture data must therefore not
// pass through here.
QString qs(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Reads a switch without regard to case or surrounding spaces: " Yes " is true, "off" is false. An
// empty value also counts as false, while an unknown word such as "maybe" gives none, which
// inputsOf turns into bad_field instead of guessing.
std::optional<bool> truth(const QString &value)
{
    const QString v = value.trimmed().toLower();
    if (v == u"1" || v == u"true" || v == u"yes" || v == u"on")
        return true;
    if (v == u"0" || v == u"false" || v == u"no" || v == u"off" || v.isEmpty())
        return false;
    return std::nullopt;
}

// When a request arrived, for its log line.
thread_local QElapsedTimer requestClock;

}  // namespace

QByteArray RenderService::logLine(const QDateTime &when, const std::string &method, const std::string &path,
                                  const std::string &key, int status, qint64 ms, qint64 bytes)
{
    // The path and the key come decoded from the request: a space, a control
    // character or a byte that is not UTF-8 is written back as %XX, so that a
    // request is always one line of fields split by spaces.
    const auto field = [](const std::string &raw) -> QByteArray {
        // An empty field is written as "-", so that a line for a route without a key still has the
        // same number of fields.
        if (raw.empty())
            return "-";
        const QByteArray text = QByteArray::fromStdString(raw);
        // Validity is judged once for the whole field. In valid UTF-8 the bytes from 0x80 up stay
        // readable; a single broken sequence has each such byte of the field escaped, the valid
        // ones included.
        const bool utf8 = QUtf8StringView(text).isValidUtf8();
        QByteArray out;
        for (const char c : text) {
            const auto byte = uchar(c);
            // The percent sign is escaped too, or a literal "%20" in a path could not be told from
            // an escaped space: "a b" becomes "a%20b", and "a%20b" becomes "a%2520b". The padding
            // to two digits matters for low bytes, so a line feed is written %0A.
            if (byte <= 0x20 || byte == 0x7f || byte == '%' || (byte >= 0x80 && !utf8))
                out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
            else
                out += c;
        }
        return out;
    };
    return when.toUTC().toString(Qt::ISODateWithMs).toUtf8() + ' ' + field(key) + ' ' + field(method) + ' '
        + field(path) + ' ' + QByteArray::number(status) + ' ' + QByteArray::number(ms) + "ms "
        + QByteArray::number(bytes) + "B\n";
}

QByteArray RenderService::Failure::json() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), QString::fromLatin1(code)},
                                     {QStringLiteral("message_zh"), messageZh},
                                     {QStringLiteral("message_en"), messageEn}})
        .toJson(QJsonDocument::Compact);
}

// Turns name and value pairs into one entry per slot of the template, plus the output options. It
// works in two passes, named fields first and the ordered ones after, and checks lengths and
// missing slots last, so that both ways of giving a value meet the same limits.
std::variant<RenderService::Inputs, Failure> RenderService::inputsOf(const TemplateStore::Template &entry,
                                                                     const Fields &fields)
{
    Inputs inputs;
    inputs.texts.resize(entry.texts.size());
    inputs.pictures.resize(entry.pictures.size());
    // Texts and pictures in order fill the slots that none of the same kind named.
    QList<QString> orderedTexts;
    QList<QByteArray> orderedPictures;
    // The order of the tests decides what a name means: the list names (texts, images, pictures)
    // first, then picture slots, then text slots, then the options. A slot called "size" would
    // thus hide the option of that name. A named field given twice keeps its last value.
    for (const auto &[rawName, rawValue] : fields) {
        const QString name = qs(rawName);
        if (name == u"texts" || name == u"texts[]") {
            orderedTexts.append(qs(rawValue));
            continue;
        }
        if (name == u"images" || name == u"images[]" || name == u"pictures" || name == u"pictures[]") {
            orderedPictures.append(QByteArray::fromStdString(rawValue));
            continue;
        }
        qsizetype picture = -1;
        for (qsizetype i = 0; i < entry.pictures.size(); ++i)
            if (entry.pictures.at(i).name == name)
                picture = i;
        if (picture >= 0) {
            // The value stays raw bytes. One of zero length still counts as given, because the
            // later checks ask isNull and not isEmpty, so no ordered picture takes its slot.
            inputs.pictures[picture] = QByteArray::fromStdString(rawValue);
            continue;
        }
        const QString value = qs(rawValue);
        qsizetype slot = -1;
        for (qsizetype i = 0; i < entry.texts.size(); ++i)
            if (entry.texts.at(i).name == name)
                slot = i;
        if (slot >= 0) {
            inputs.texts[slot] = value;
        } else if (name == u"format") {
            // kindOf reads the type from a file name's suffix, hence the made-up "x." in front.
            // The test for a dot below is needed for the same reason: "a.gif" would become
            // "x.a.gif" and pass as a GIF.
            const std::optional<RenderCommand::Kind> kind = RenderCommand::kindOf(QStringLiteral("x.") + value);
            // A WebM is a platform's moving sticker only, which the service does not draw.
            if (!kind || *kind == RenderCommand::Kind::Webm || value.contains(QLatin1Char('.'))
                || value.contains(QLatin1Char('/')))
                return unsupportedFormat(value);
            inputs.kind = *kind;
        } else if (name == u"size") {
            const auto size = RenderCommand::sizeOf(value);
            if (!size)
                return badSize();
            inputs.size = size;
        } else if (name == u"transparent") {
            const std::optional<bool> on = truth(value);
            if (!on)
                return badField(name);
            inputs.transparent = *on;
        } else {
            // An unknown name is refused and not skipped, so that a misspelt slot does not come
            // back as a picture with its default words.
            return unknownField(name);
        }
    }
    // `i` walks the slots and `next` the ordered values; `next` moves on only when a free slot
    // takes one. With slots A, B and C, B named, and the values "one" and "two", A gets "one", B
    // is passed over and C gets "two". A third value would bring `i` to 3 with a value left, which
    // is too many.
    for (qsizetype i = 0, next = 0; next < orderedTexts.size(); ++i) {
        if (i >= inputs.texts.size())
            return tooManyTexts(int(entry.texts.size()));
        if (!inputs.texts.at(i))
            inputs.texts[i] = orderedTexts.at(next++);
    }
    for (qsizetype i = 0, next = 0; next < orderedPictures.size(); ++i) {
        if (i >= inputs.pictures.size())
            return tooManyPictures(int(entry.pictures.size()));
        if (inputs.pictures.at(i).isNull())
            inputs.pictures[i] = orderedPictures.at(next++);
    }
    for (qsizetype i = 0; i < inputs.texts.size(); ++i) {
        // The length is counted in UTF-16 units, as QString counts, so a character outside the
        // basic plane, such as most emoji, counts as two.
        if (inputs.texts.at(i) && inputs.texts.at(i)->size() > CompositionFile::kMaxCaptionLength)
            return textTooLong(entry.texts.at(i).name);
        // A text may be missing if the template has words for it or if it lies past the required
        // ones. With textsMin 2 and no defaults, leaving out the second text is refused, while a
        // third may stay unset.
        if (!inputs.texts.at(i) && entry.texts.at(i).defaultWords.isEmpty() && i < entry.textsMin)
            return tooFewTexts(entry.textsMin);
    }
    // Pictures have no default here: each slot must have been given one, which is why the failure
    // names the number of slots. A preview does not pass through this function and so needs none.
    for (qsizetype i = 0; i < inputs.pictures.size(); ++i) {
        if (inputs.pictures.at(i).isNull())
            return tooFewPictures(int(entry.pictures.size()));
        if (inputs.pictures.at(i).size() > OwnPicture::kMaxBytes)
            return pictureTooLarge(entry.pictures.at(i).name);
    }
    return inputs;
}

// Flattens a JSON object into the same name and value pairs a form gives, so that inputsOf alone
// decides what names and values mean. For example, {"texts":{"top":"hi"},"size":[240,120]} becomes
// size=240x120 and top=hi.
std::variant<RenderService::Fields, Failure> RenderService::fieldsOfJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return badBody();
    Fields fields;
    const QJsonObject object = document.object();
    const auto plain = [](const QJsonValue &value) -> std::optional<QString> {
        if (value.isString())
            return value.toString();
        // Ten significant digits without trailing zeros: 240 becomes "240" and not "240.0", so a
        // number as the size reads like one typed in a form.
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 10);
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return std::nullopt;
    };
    // QJsonObject hands out its keys sorted, not in the order of the body, so nothing below may
    // rely on the order in which a client wrote them. Arrays do keep theirs.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = it.key().toStdString();
        const QJsonValue value = it.value();
        // An array becomes repeated "texts" fields, to be handed to the free slots in order. An
        // element that is not a string is refused, a null too, because dropping it would shift the
        // words after it by one slot.
        if (it.key() == u"texts" && value.isArray()) {
            for (const QJsonValue &text : value.toArray()) {
                if (!text.isString())
                    return badField(it.key());
                fields.emplace_back("texts", text.toString().toStdString());
            }
        } else if (it.key() == u"texts" && value.isObject()) {
            // The entries go in as named fields, just as if they stood at the top level of the
            // object; whether a slot has that name is found out in inputsOf.
            const QJsonObject named = value.toObject();
            for (auto t = named.begin(); t != named.end(); ++t) {
                if (!t.value().isString())
                    return badField(t.key());
                fields.emplace_back(t.key().toStdString(), t.value().toString().toStdString());
            }
        } else if (it.key() == u"size" && value.isArray()) {
            // The pair is written out as text and not parsed here, so that [240,120] and "240x120"
            // go through the same sizeOf and its limits.
            const QJsonArray pair = value.toArray();
            if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
                return badSize();
            fields.emplace_back("size",
                                QStringLiteral("%1x%2")
                                    .arg(QString::number(pair.at(0).toDouble(), 'g', 10),
                                         QString::number(pair.at(1).toDouble(), 'g', 10))
                                    .toStdString());
        } else if (const std::optional<QString> text = plain(value)) {
            fields.emplace_back(name, text->toStdString());
        } else {
            return badField(it.key());
        }
    }
    return fields;
}

// Draws one request from start to end on a worker's thread: fill in words, check that they fit,
// fill in pictures, then draw and encode. It changes nothing in `entry`, since several workers may
// be drawing the same template at once.
std::variant<RenderService::Picture, Failure> RenderService::render(const TemplateStore::Template &entry,
                                                                    const Inputs &inputs)
{
    // A copy of the stored composition; the words and pictures of this request must not reach the
    // next one.
    Composition composition = entry.composition;
    for (qsizetype i = 0; i < entry.texts.size() && i < inputs.texts.size(); ++i) {
        // An unset text leaves the template's own words in place, whereas a given empty one
        // replaces them.
        if (!inputs.texts.at(i))
            continue;
        if (Composition::Item *item = composition.item(entry.texts.at(i).itemId))
            item->text = *inputs.texts.at(i);
    }
    // A loop of its own, so that each fit is measured with all the given words in place. Texts
    // left unset are not measured, so a template's own words are not refused.
    for (qsizetype i = 0; i < entry.texts.size() && i < inputs.texts.size(); ++i)
        if (inputs.texts.at(i) && !TemplateSlot::textFits(composition, entry.texts.at(i).itemId))
            return textDoesNotFit(entry.texts.at(i).name);
    // Bounded by both lists because a preview comes with no pictures at all; the template's own
    // then stay as they are.
    for (qsizetype i = 0; i < entry.pictures.size() && i < inputs.pictures.size(); ++i) {
        const QString &slot = entry.pictures.at(i).name;
        const OwnPicture given = OwnPicture::fromBytes(inputs.pictures.at(i), slot, QSize(), OwnPicture::Frames::Kept);
        // Refusals about size become a 413 that names the limits; whatever else OwnPicture refuses
        // is told as not a usable picture.
        switch (given.refusal) {
        case OwnPicture::Refusal::None:
            break;
        case OwnPicture::Refusal::TooManyBytes:
        case OwnPicture::Refusal::TooLarge:
        case OwnPicture::Refusal::TooLargeToMove:
            return pictureTooLarge(slot);
        default:
            return notAPicture(slot);
        }
        if (!TemplateSlot::fillPicture(composition, entry.pictures.at(i).itemId, given.picture, given.bytes))
            return notAPicture(slot);
    }
    Picture picture;
    switch (inputs.kind) {
    case RenderCommand::Kind::Jpeg:
        picture.contentType = "image/jpeg";
        break;
    case RenderCommand::Kind::Png:
        picture.contentType = "image/png";
        break;
    case RenderCommand::Kind::Gif:
        picture.contentType = "image/gif";
        break;
    case RenderCommand::Kind::WebP:
        picture.contentType = "image/webp";
        break;
    // Requests do not get here, as inputsOf refuses this format; the case keeps the switch
    // complete over the kinds.
    case RenderCommand::Kind::Webm:
        picture.contentType = "video/webm";
        break;
    }
    if (RenderCommand::isAnimation(inputs.kind)) {
        // Built only to ask whether frames of this size are possible. animation() returns empty
        // bytes for any failure, so without this test an oversized request would be answered as a
        // 500 and not as the client's 400.
        Composition sized = composition;
        if (inputs.size)
            sized.outputSize = {inputs.size->first, inputs.size->second};
        const auto ground = inputs.transparent ? AnimationFrames::Ground::Transparent : AnimationFrames::Ground::Own;
        if (!AnimationFrames(sized, ground).isValid())
            return sizeTooLarge();
        picture.bytes = RenderCommand::animation(composition, inputs.kind, inputs.transparent, inputs.size);
    } else {
        const QImage image = RenderCommand::picture(composition, inputs.kind, inputs.size);
        if (image.isNull())
            return sizeTooLarge();
        picture.bytes = RenderCommand::encode(image, inputs.kind);
    }
    if (picture.bytes.isEmpty())
        return renderFailed();
    return picture;
}

// The key must cover whatever can change the drawn bytes. A new field in Inputs that render reads
// has to be added here as well, or requests that differ only in it would be given each other's
// pictures.
QByteArray RenderService::cacheKey(const TemplateStore::Template &entry, const Inputs &inputs)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Every field goes in with its length before it, so that no two different
    // sets of inputs can run together into the same bytes.
    const auto add = [&hash](QByteArrayView bytes) {
        // The length is what separates the texts "ab", "c" from "a", "bc": without it both would
        // hash as "abc". It goes in with the machine's own byte order, so keys are not comparable
        // between machines of different order.
        const qint64 size = bytes.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(bytes);
    };
    const auto number = [&add](qint64 value) {
        add(QByteArrayView(reinterpret_cast<const char *>(&value), sizeof value));
    };
    add(entry.key.toUtf8());
    add(entry.digest);
    number(inputs.texts.size());
    for (const std::optional<QString> &text : inputs.texts) {
        // Tells an unset text from an empty one, which draw differently: the first keeps the
        // template's words, the second clears them.
        number(text ? 1 : 0);
        if (text)
            add(text->toUtf8());
    }
    number(inputs.pictures.size());
    for (const QByteArray &picture : inputs.pictures)
        add(picture);
    number(qint64(inputs.kind));
    number(inputs.size ? 1 : 0);
    if (inputs.size) {
        number(inputs.size->first);
        number(inputs.size->second);
    }
    // Counted for still pictures too, although render looks at it only for animations. The cost is
    // at most a second entry for the same still.
    number(inputs.transparent ? 1 : 0);
    return hash.result();
}

RenderService::RenderService(TemplateStore templates, const Options &options)
    : m_templates(std::move(templates))
    , m_options(options)
    , m_pool(options.workers, options.queueLength, options.holdFifo, options.renewAfter, options.movingAtOnce,
             options.holdMovingFifo)
    , m_cache(options.cacheBytes)
    , m_server(std::make_unique<httplib::Server>())
{
    routes();
}

// The pool is drained before any member is destroyed, because queued jobs still use the templates
// and the metrics. After run() has stopped it already, a second stop does nothing, as no thread is
// left to join.
RenderService::~RenderService()
{
    m_pool.stop();
}

// Returns the port in use, or -1 when binding failed; with port 0 the system picks a free one. Has
// to be called before run(), which listens on the socket bound here.
int RenderService::bind(const QString &host, int port)
{
    const std::string address = host.toStdString();
    if (port == 0)
        return m_server->bind_to_any_port(address);
    return m_server->bind_to_port(address, port) ? port : -1;
}

// Blocks until stop() is called. The pool ends only after listening has, since requests that came
// to a stopped pool would be told the queue is full.
void RenderService::run()
{
    m_server->listen_after_bind();
    m_pool.stop();
}

// Ends the listening only, which lets run() return from its wait and wind down the pool on its own
// thread.
void RenderService::stop()
{
    m_server->stop();
}

// Carries a render from the connection's thread to a worker and blocks until it is done or out of
// time. The job holds its own copy of the inputs, because it can outlive the request, but only a
// reference to the template, which must therefore live as long as the pool.
std::variant<RenderService::Picture, Failure> RenderService::renderInPool(const TemplateStore::Template &entry,
                                                                          const Inputs &inputs)
{
    // Held by the job as well: a render that outlives its request's time
    // limit finishes into it with nobody waiting.
    auto result = std::make_shared<std::variant<Picture, Failure>>(renderFailed());
    // Every frame of a moving render is drawn and held for its encoder: those
    // are bounded in number, the still ones are not held up behind them.
    const bool moving = entry.moves && RenderCommand::isAnimation(inputs.kind);
    const auto ticket = m_pool.submit(
        [this, &entry, inputs, result, moving] {
            // Started inside the job, so the metric holds drawing time without the wait in the
            // queue. Renders whose request has given up are counted as well.
            QElapsedTimer timer;
            timer.start();
            *result = render(entry, inputs);
            m_metrics.countRender(double(timer.nsecsElapsed()) / 1e9);
            // Its frames' drawn pictures would stay with the worker's thread
            // until the thread is renewed, on every worker that drew one.
            if (moving)
                Renderer::forgetDrawnPictures();
        },
        moving);
    if (!ticket)
        return queueFull();
    // The limit includes the time in the queue: with 10000 ms allowed, a job that waited 8000 has
    // 2000 left to draw. On a timeout the result must not be read, as the worker may still be
    // writing it; after a true return the write is complete.
    if (!m_pool.wait(ticket, m_options.timeLimitMs))
        return renderTimeout();
    return *result;
}

void RenderService::routes()
{
    httplib::Server &server = *m_server;
    // These threads are apart from the render workers. Each is held for as long as its request
    // waits for a render, so this number bounds the requests in hand, running and queued together.
    // The server takes ownership of the pool returned.
    server.new_task_queue = [connections = m_options.connections] {
        return new httplib::ThreadPool(std::size_t(connections));
    };
    server.set_payload_max_length(std::size_t(m_options.maxBodyBytes));
    server.set_read_timeout(m_options.readTimeoutSeconds, 0);
    server.set_keep_alive_max_count(1000);
    // The header and the picture go out as separate writes: without this the
    // picture waits for the client's delayed acknowledgement of the header.
    server.set_tcp_nodelay(true);

    server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        // Works per thread because a connection's thread handles one request at a time and also
        // writes that request's log line. Returning Unhandled lets the routing go on.
        requestClock.start();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // The library calls this for our own failures too. A body already there means a route has
        // explained itself, so only bare statuses get the general text.
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        answer(res, libraryFailure(res.status));
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) { answer(res, renderFailed()); });
    // Counted before the answer is written, so that a client's next request sees it counted.
    server.set_post_routing_handler(
        [this](const httplib::Request &, httplib::Response &res) { m_metrics.countAnswer(res.status); });
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        const qint64 ms = requestClock.isValid() ? requestClock.elapsed() : 0;
        // The routes that name a template have its key as their one capture.
        const std::string key = req.matches.size() == 2 ? req.matches[1].str() : std::string();
        // The line goes out in a single call, so that lines from different connection threads do
        // not mix.
        std::fputs(
            logLine(QDateTime::currentDateTimeUtc(), req.method, req.path, key, res.status, ms, qint64(res.body.size()))
                .constData(),
            stderr);
    });

    server.Get("/health", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    server.Get("/metrics", [this](const httplib::Request &, httplib::Response &res) {
        // The values are read one after another, not under one common lock, so a busy pool may
        // show counts from slightly different moments.
        ServeMetrics::Gauges gauges{m_pool.queued(), m_pool.queueLimit(), m_pool.busy(), m_pool.workers(),
                                    int(m_templates.all().size())};
        gauges.movingBusy = m_pool.heavyRunning();
        gauges.movingLimit = m_pool.heavyLimit();
        const ResultCache::Counts cache = m_cache.counts();
        gauges.cacheHits = cache.hits;
        gauges.cacheMisses = cache.misses;
        gauges.cacheBytes = cache.bytes;
        gauges.cacheBudget = cache.budget;
        gauges.cacheEntries = cache.entries;
        const QByteArray text = m_metrics.text(gauges);
        res.set_content(text.constData(), std::size_t(text.size()), "text/plain; version=0.0.4; charset=utf-8");
    });
    server.Get("/templates", [this](const httplib::Request &, httplib::Response &res) {
        const QByteArray json = m_templates.listJson();
        res.set_content(json.constData(), std::size_t(json.size()), "application/json; charset=utf-8");
    });
    server.Get(R"(/templates/([^/]+)/preview)", [this](const httplib::Request &req, httplib::Response &res) {
        const QString key = qs(req.matches[1].str());
        const TemplateStore::Template *entry = m_templates.find(key);
        if (entry == nullptr)
            return answer(res, unknownTemplate(key));
        {
            // Held just for the look and again for the store, not while rendering. Two first
            // requests may thus both draw the preview, and the later store replaces the earlier
            // one.
            const std::lock_guard lock(entry->previewMutex);
            if (!entry->preview.isEmpty())
                return answer(res, Picture{entry->preview, "image/png"});
        }
        // No texts are set and no pictures given, so the template is drawn as it was made. The
        // stored bytes are later sent as image/png, so the default kind in Inputs has to remain
        // PNG.
        Inputs defaults;
        defaults.texts.resize(entry->texts.size());
        const auto made = renderInPool(*entry, defaults);
        if (const auto *picture = std::get_if<Picture>(&made)) {
            const std::lock_guard lock(entry->previewMutex);
            // Only a success is stored; after a full queue or a timeout the next request tries
            // again.
            entry->preview = picture->bytes;
            return answer(res, *picture);
        }
        answer(res, std::get<Failure>(made));
    });
    // Gathers fields from the body and the query, checks them on the connection's thread, and asks
    // for a worker only when the cache has no answer.
    server.Post(R"(/render/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
        const QString key = qs(req.matches[1].str());
        const TemplateStore::Template *entry = m_templates.find(key);
        if (entry == nullptr)
            return answer(res, unknownTemplate(key));
        Fields fields;
        const std::string type = req.get_header_value("Content-Type");
        const auto typeIs = [&type](const char *wanted) {
            // Compares the start only and in lower case, so "Application/JSON; charset=utf-8" is
            // accepted.
            return QByteArray::fromStdString(type).trimmed().toLower().startsWith(wanted);
        };
        if (req.is_multipart_form_data()) {
            // The library keeps parts sorted by name, with parts of the same name in the order
            // they arrived, which is what repeated "texts" parts depend on.
            for (const auto &[name, part] : req.files)
                fields.emplace_back(name, part.content);
        } else if (typeIs("application/json")) {
            auto json = fieldsOfJson(QByteArray::fromStdString(req.body));
            if (const auto *failure = std::get_if<Failure>(&json))
                return answer(res, *failure);
            fields = std::move(std::get<Fields>(json));
        } else if (!req.body.empty() && !typeIs("application/x-www-form-urlencoded")) {
            return answer(res, unsupportedContentType());
        }
        // The query (and an urlencoded body, which the library reads into the same place).
        for (const auto &[name, value] : req.params)
            fields.emplace_back(name, value);
        // The query's fields were added last, so for a named slot or an option the query wins over
        // a multipart or JSON body, while ordered texts from the query come after those of the
        // body.
        const auto inputs = inputsOf(*entry, fields);
        if (const auto *failure = std::get_if<Failure>(&inputs))
            return answer(res, *failure);
        // A render answered before is answered again from the cache, without a worker.
        const QByteArray hashed = m_cache.enabled() ? cacheKey(*entry, std::get<Inputs>(inputs)) : QByteArray();
        if (const auto kept = m_cache.find(hashed))
            return answer(res, Picture{kept->bytes, kept->contentType});
        const auto made = renderInPool(*entry, std::get<Inputs>(inputs));
        if (const auto *picture = std::get_if<Picture>(&made)) {
            // Failures are not kept, since a full queue or a timeout may be gone by the next try.
            m_cache.keep(hashed, {picture->bytes, picture->contentType});
            return answer(res, *picture);
        }
        answer(res, std::get<Failure>(made));
    });
}
