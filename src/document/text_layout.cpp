// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/text_layout.h"

#include "runtime/font_hinting.h"
#include "runtime/shape_outline.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Style = Composition::TextStyle;

// The ideographic em box of a CJK font: this share of it stands above the baseline.
constexpr qreal kIdeographicAscent = 0.88;

// A font of the same request as `font` that draws only from `family` and is
// hinted as the system configures that family.
QFont configuredFont(const QFont &font, const QString &family, qreal pixelSize)
{
    QFont configured(font);
    configured.setFamilies({family});
    configured.setHintingPreference(FontHinting::configured(family, font.weight(), font.italic(), pixelSize));
    return configured;
}

// The words set at one size, before they are placed in the item.
struct Setting
{
    QSizeF size;  // the words' bounds
    bool wrapped = false;
    QList<TextLayout::Piece> pieces;  // relative to the words' top-left
};

// Horizontal lines: each paragraph laid out by Qt, wrapped at `wrapWidth`
// when it is set, the lines aligned within the widest.
Setting horizontal(const QString &text, const QFont &font, const Style &style, std::optional<qreal> wrapWidth)
{
    Setting setting;
    const QFontMetricsF metrics(font);
    const qreal step = metrics.lineSpacing() * style.lineSpacing / 100.0;
    struct Line
    {
        QString text;
        qreal width;
    };
    QList<Line> lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (!wrapWidth || paragraph.isEmpty()) {
            qreal width = metrics.horizontalAdvance(paragraph);
            if (!paragraph.isEmpty())
                width += std::max<qreal>(0, -metrics.rightBearing(paragraph.back()));
            lines.append({paragraph, width});
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(*wrapWidth);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines.append({part, metrics.horizontalAdvance(part)});
        }
        layout.endLayout();
        if (lines.size() > 1)
            setting.wrapped = true;
    }
    qreal widest = 0;
    for (const Line &line : lines)
        widest = std::max(widest, line.width);
    const qreal room = widest;
    qreal baseline = metrics.ascent();
    for (const Line &line : lines) {
        qreal x = 0;
        if (style.align == Style::Align::Centre)
            x = (room - line.width) / 2;
        else if (style.align == Style::Align::Right)
            x = room - line.width;
        if (!line.text.isEmpty())
            setting.pieces.append({line.text, QPointF(x, baseline), false});
        baseline += step;
    }
    setting.size = QSizeF(widest, metrics.height() + step * (lines.size() - 1));
    return setting;
}

// Whether a letter stands upright in a column: CJK, kana, hangul, full-width
// forms, emoji and the marks of a vertical form; the rest (Latin, digits,
// their punctuation) is turned.
bool upright(char32_t code)
{
    if (TextLayout::verticalForm(code) != code)
        return true;
    return code >= 0x2E80 || (code >= 0x2600 && code <= 0x27BF) || (code >= 0x1100 && code <= 0x11FF);
}

// Vertical columns from right to left, each paragraph starting a column and
// one longer than `wrapHeight` (when set) going on in the next; the columns
// aligned within the longest. A column is an em wide, `step` apart.
Setting vertical(const QString &text, const QFont &font, const Style &style, std::optional<qreal> wrapHeight)
{
    Setting setting;
    const QFontMetricsF metrics(font);
    const QRawFont raw = QRawFont::fromFont(font);
    const qreal em = font.pixelSize() > 0 ? font.pixelSize() : metrics.height();
    const qreal step = metrics.lineSpacing() * style.lineSpacing / 100.0;
    struct Cell
    {
        QString text;
        qreal length;
        bool turned;
    };
    QList<QList<Cell>> columns;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QList<Cell> column;
        qreal used = 0;
        const auto place = [&](const Cell &cell) {
            if (wrapHeight && !column.isEmpty() && used + cell.length > *wrapHeight + 1e-6) {
                columns.append(column);
                column.clear();
                used = 0;
                setting.wrapped = true;
            }
            column.append(cell);
            used += cell.length;
        };
        QString run;  // letters to be turned, gathered
        const auto endRun = [&] {
            if (run.isEmpty())
                return;
            // A turned run longer than the column goes on in the next, letter by letter.
            const qreal length = metrics.horizontalAdvance(run);
            if (!wrapHeight || used + length <= *wrapHeight + 1e-6 || run.size() == 1) {
                place({run, length, true});
            } else {
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
                qsizetype start = 0;
                QString part;
                for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
                    const QString letter = run.mid(start, at - start);
                    start = at;
                    const qreal longer = metrics.horizontalAdvance(part + letter);
                    if (!part.isEmpty() && used + longer > *wrapHeight + 1e-6) {
                        place({part, metrics.horizontalAdvance(part), true});
                        part.clear();
                        if (used > 0 && used + metrics.horizontalAdvance(letter) > *wrapHeight + 1e-6) {
                            columns.append(column);
                            column.clear();
                            used = 0;
                            setting.wrapped = true;
                        }
                    }
                    part += letter;
                }
                if (!part.isEmpty())
                    place({part, metrics.horizontalAdvance(part), true});
            }
            run.clear();
        };
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, paragraph);
        qsizetype start = 0;
        for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
            QString letter = paragraph.mid(start, at - start);
            start = at;
            const char32_t code = letter.toUcs4().value(0);
            if (!upright(code)) {
                run += letter;
                continue;
            }
            endRun();
            const char32_t form = TextLayout::verticalForm(code);
            if (form != code && raw.isValid() && raw.supportsCharacter(form))
                letter = QString::fromUcs4(&form, 1);
            place({letter, em, false});
        }
        endRun();
        columns.append(column);
    }
    qreal longest = 0;
    for (const QList<Cell> &column : columns) {
        qreal length = 0;
        for (const Cell &cell : column)
            length += cell.length;
        longest = std::max(longest, length);
    }
    const qreal room = longest;
    const qreal width = step * (columns.size() - 1) + em;
    // A turned run's capitals and descenders stand across the column's middle.
    const qreal across = (metrics.capHeight() - metrics.descent()) / 2;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const qreal centre = width - em / 2 - step * c;
        qreal length = 0;
        for (const Cell &cell : columns.at(c))
            length += cell.length;
        qreal y = 0;
        if (style.align == Style::Align::Centre)
            y = (room - length) / 2;
        else if (style.align == Style::Align::Right)
            y = room - length;
        for (const Cell &cell : columns.at(c)) {
            if (cell.turned) {
                setting.pieces.append({cell.text, QPointF(centre - across, y), true});
            } else {
                const qreal advance = metrics.horizontalAdvance(cell.text);
                setting.pieces.append({cell.text, QPointF(centre - advance / 2, y + em * kIdeographicAscent), false});
            }
            y += cell.length;
        }
    }
    setting.size = QSizeF(width, longest);
    return setting;
}

Setting set(const Composition::Item &item, int pixelSize, std::optional<qreal> wrapAt)
{
    const QFont font = TextLayout::drawingFont(item.font, pixelSize);
    if (item.textStyle.writing == Style::Writing::Vertical)
        return vertical(item.text, font, item.textStyle, wrapAt);
    return horizontal(item.text, font, item.textStyle, wrapAt);
}

bool within(const Setting &setting, QSizeF room)
{
    return setting.size.width() <= room.width() + 1e-6 && setting.size.height() <= room.height() + 1e-6;
}

}  // namespace

namespace {

// The letters, each run in its place, in `colour`.
void fillPieces(QPainter &painter, const TextLayout::Laid &laid, const QColor &colour)
{
    painter.setPen(colour);
    for (const TextLayout::Piece &piece : laid.pieces) {
        if (!piece.turned) {
            TextLayout::fillLine(painter, piece.origin, piece.text, laid.font);
            continue;
        }
        painter.save();
        painter.translate(piece.origin);
        painter.rotate(90);
        TextLayout::fillLine(painter, QPointF(0, 0), piece.text, laid.font);
        painter.restore();
    }
}

// The letters with their edge under them: drawn onto a layer at the device's
// pixels, the edge taken from the layer's shape by its distance transform
// (runtime/shape_outline, round like a stroke with round joins), the two laid
// onto the painter together. Stroking the letters' outlines instead costs Qt's
// rasterizer the square of the shapes on a row: 200 outlined characters took
// 200 ms. False, drawing nothing, when the layer would be too large.
bool paintEdged(QPainter &painter, const TextLayout::Laid &laid, const Composition::Item &item)
{
    constexpr qint64 kMostLayerPixels = qint64(64) * 1024 * 1024;
    const QPaintDevice *device = painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    const qreal scale = std::sqrt(std::abs(toDevice.determinant()));
    const int width = std::max(1, static_cast<int>(std::lround(item.outline->width * scale)));
    const qreal reach = item.outline->width + 1;
    QRect pixels = toDevice.mapRect(QRectF(laid.words).adjusted(-reach, -reach, reach, reach)).toAlignedRect();
    // Only what can show, with room for the edge of a letter just outside it.
    if (painter.hasClipping())
        pixels &= toDevice.mapRect(painter.clipBoundingRect())
                      .toAlignedRect()
                      .adjusted(-width - 1, -width - 1, width + 1, width + 1);
    if (pixels.isEmpty())
        return true;  // nothing of it shows
    if (qint64(pixels.width()) * pixels.height() > kMostLayerPixels)
        return false;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return false;
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        onLayer.setRenderHints(painter.renderHints());
        onLayer.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        fillPieces(onLayer, laid, item.colour);
    }
    QImage edged = ShapeOutline::drawn(layer, width, item.outline->colour);
    edged.setDevicePixelRatio(ratio);
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, edged);
    painter.restore();
    return true;
}

}  // namespace

QStringList TextLayout::fallbackFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")};
}

QFont TextLayout::drawingFont(const QFont &font, int pixelSize)
{
    QFont drawing(font);
    drawing.setPixelSize(std::max(1, pixelSize));
    QStringList families{font.family()};
    for (const QString &family : fallbackFamilies())
        if (!families.contains(family))
            families.append(family);
    drawing.setFamilies(families);
    return drawing;
}

QFont TextLayout::textFont(const QString &family, int pixelSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

int TextLayout::pixelSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * 96 / 72)));
}

TextLayout::Laid TextLayout::lay(const Composition::Item &item)
{
    Laid laid;
    const Style &style = item.textStyle;
    const int padding = style.backdrop ? std::max(0, style.backdrop->padding) : 0;
    const int wanted = pixelSizeOf(item.font);
    const int floor = std::min(wanted, Style::kFloorPixels);
    const bool verticalWriting = style.writing == Style::Writing::Vertical;
    const bool boxed = !style.box.isEmpty();
    const QSizeF room = boxed
        ? QSizeF(std::max(1, style.box.width() - 2 * padding), std::max(1, style.box.height() - 2 * padding))
        : QSizeF();
    Setting setting;
    int size = wanted;
    if (!item.text.isEmpty()) {
        setting = set(item, wanted, std::nullopt);
        if (boxed && !within(setting, room)) {
            // The largest size at which the words fit unwrapped, then wrapped.
            const auto largest = [&](int low, int high, bool wrap) -> std::optional<std::pair<int, Setting>> {
                const std::optional<qreal> wrapAt =
                    wrap ? std::optional<qreal>(verticalWriting ? room.height() : room.width()) : std::nullopt;
                Setting atLow = set(item, low, wrapAt);
                if (!within(atLow, room))
                    return std::nullopt;
                std::pair<int, Setting> best{low, atLow};
                while (low < high) {
                    const int middle = low + (high - low + 1) / 2;
                    Setting trial = set(item, middle, wrapAt);
                    if (within(trial, room)) {
                        best = {middle, std::move(trial)};
                        low = middle;
                    } else {
                        high = middle - 1;
                    }
                }
                return best;
            };
            auto found = largest(floor, wanted - 1, false);
            if (!found)
                found = largest(floor, wanted, true);
            if (found) {
                size = found->first;
                setting = std::move(found->second);
            } else {
                size = floor;
                setting = set(item, floor, verticalWriting ? room.height() : room.width());
                laid.overflow = true;
            }
        }
    }
    laid.pixelSize = size;
    laid.font = drawingFont(item.font, size);
    laid.wrapped = setting.wrapped;
    if (boxed) {
        laid.size = style.box;
    } else if (!item.text.isEmpty()) {
        const auto side = [padding](qreal length) {
            return static_cast<int>(std::clamp<qreal>(std::ceil(length - 1e-6) + 2 * padding, 1, Style::kMaxBoxSide));
        };
        laid.size = QSize(side(setting.size.width()), side(setting.size.height()));
    }
    // The words in the box: aligned along their lines by the layout, the
    // block centred across them, at the start, middle or end along them.
    QPointF at(padding, padding);
    if (boxed) {
        const QSizeF spare = room - setting.size;
        if (verticalWriting) {
            at += QPointF(spare.width() / 2, 0);
            if (style.align == Style::Align::Centre)
                at += QPointF(0, spare.height() / 2);
            else if (style.align == Style::Align::Right)
                at += QPointF(0, spare.height());
        } else {
            at += QPointF(0, spare.height() / 2);
            if (style.align == Style::Align::Centre)
                at += QPointF(spare.width() / 2, 0);
            else if (style.align == Style::Align::Right)
                at += QPointF(spare.width(), 0);
        }
    }
    laid.words = QRectF(at, setting.size);
    for (Piece piece : std::as_const(setting.pieces)) {
        piece.origin += at;
        laid.pieces.append(piece);
    }
    return laid;
}

void TextLayout::paint(QPainter &painter, const Laid &laid, const Composition::Item &item, bool outline)
{
    if (item.textStyle.backdrop && !laid.size.isEmpty()) {
        const Style::Backdrop &backdrop = *item.textStyle.backdrop;
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(backdrop.colour);
        const qreal radius = std::min<qreal>(backdrop.radius, std::min(laid.size.width(), laid.size.height()) / 2.0);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(laid.size)), radius, radius);
        painter.restore();
    }
    if (laid.pieces.isEmpty())
        return;
    if (outline && item.outline && item.outline->width > 0 && paintEdged(painter, laid, item))
        return;
    fillPieces(painter, laid, item.colour);
}

char32_t TextLayout::verticalForm(char32_t mark)
{
    static const QHash<char32_t, char32_t> forms{
        {U'，', 0xFE10}, {U'、', 0xFE11}, {U'。', 0xFE12}, {U'：', 0xFE13}, {U'；', 0xFE14}, {U'！', 0xFE15},
        {U'？', 0xFE16}, {U'〖', 0xFE17}, {U'〗', 0xFE18}, {U'…', 0xFE19},  {U'‥', 0xFE30},  {U'—', 0xFE31},
        {U'–', 0xFE32},  {U'（', 0xFE35}, {U'）', 0xFE36}, {U'｛', 0xFE37}, {U'｝', 0xFE38}, {U'〔', 0xFE39},
        {U'〕', 0xFE3A}, {U'【', 0xFE3B}, {U'】', 0xFE3C}, {U'《', 0xFE3D}, {U'》', 0xFE3E}, {U'〈', 0xFE3F},
        {U'〉', 0xFE40}, {U'「', 0xFE41}, {U'」', 0xFE42}, {U'『', 0xFE43}, {U'』', 0xFE44}, {U'［', 0xFE47},
        {U'］', 0xFE48},
    };
    return forms.value(mark, mark);
}

void TextLayout::fillLine(QPainter &painter, const QPointF &origin, const QString &line, const QFont &font)
{
    if (line.isEmpty())
        return;
    QTextLayout layout(line, font, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(painter.layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    layout.endLayout();
    if (!laid.isValid())
        return;
    const QPointF at = origin - QPointF(0, laid.ascent());
    for (QGlyphRun run : layout.glyphRuns()) {
        const QRawFont own = run.rawFont();
        // Letters no installed font has come as empty boxes from a font with
        // no file and no family; Qt crashes when asked that family's name.
        // There is nothing to hint: the boxes are drawn as laid out.
        if (!own.isValid() || own.fontTable("head").isEmpty()) {
            painter.drawGlyphRun(at, run);
            continue;
        }
        const QRawFont hinted = QRawFont::fromFont(configuredFont(font, own.familyName(), own.pixelSize()));
        if (hinted.isValid() && hinted.familyName() == own.familyName() && hinted.pixelSize() == own.pixelSize())
            run.setRawFont(hinted);
        painter.drawGlyphRun(at, run);
    }
}
