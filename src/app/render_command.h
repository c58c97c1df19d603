// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/encoder.h"
#include "export/sticker_export.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Composition;
class QIODevice;

// `pelmora render IN.pelmora -o OUT [--size WxH] [--transparent] [--caption1 TEXT] [--caption2 TEXT]
// [--text KEY=WORDS]... [--picture KEY=FILE]...` and its batch form `--captions FILE`: renders a composition file
// without a display and without touching the data folder. OUT ending in .jpg or .jpeg gets 保存并复制's picture, .png
// the transparent sticker's, .gif the animation 保存动图并复制 saves, .webp the same animation as an animated WebP;
// with --transparent the animations are drawn as 保存透明动图并复制 draws them. All under the size rules of the two
// size boxes (the composition's own, or --size's).
//
// `--profile NAME` renders a chat platform's sticker instead (its size, ground,
// border and byte limit; the format OUT's suffix names, among the ones the
// profile allows), `--border PX` and `--border-colour COLOUR` change its border;
// what the byte budget gave up is told on stderr.
//
// Exit codes: 0 done, 2 usage, 3 input unreadable or refused (also a sticker
// that cannot be brought under its profile's byte limit), 4 output not
// writable. Every picture is written whole or not at all. An OUT that is a
// symbolic link to a file has that file written; any other link is refused.
class RenderCommand
{
public:
    enum Exit { Done = 0, Usage = 2, BadInput = 3, BadOutput = 4 };

    struct Options
    {
        QString input;
        QString output;
        // Both directions as the size boxes take them (see Composition::OutputSize).
        std::optional<std::pair<int, int>> size;
        bool transparent = false;  // animations only
        std::optional<QString> caption1;
        std::optional<QString> caption2;
        // --text KEY=WORDS and --picture KEY=FILE, in the order given (see
        // TemplateSlot::textKey and pictureKey for what a key names).
        QList<QPair<QString, QString>> texts;
        QList<QPair<QString, QString>> pictures;
        QString captionsFile;
        // A chat platform's sticker (StickerProfile::platforms) instead of
        // the program's own pictures; its border may be changed.
        QString profile;
        std::optional<int> border;
        std::optional<QColor> borderColour;
        // A moving sticker longer than its platform allows: cut or sped up.
        std::optional<StickerExport::TooLong> tooLong;
    };

    // Whether argv names this command (argv[1] is "render").
    static bool asked(int argc, const char *const *argv);
    // Runs the command; makes its own (offscreen) application object.
    static int run(int argc, char **argv);

    // The arguments after "render"; an error text when they are not usable.
    static std::optional<Options> parse(const QStringList &arguments, QString &error);
    // The caption pairs of a --captions file: one a line, the two captions
    // separated by a tab (a line without one sets the first caption and empties
    // the second); blank lines are skipped.
    static QList<QPair<QString, QString>> captionPairs(const QByteArray &file);
    // The pair of one line of such a file (without its line end); none for a blank line.
    static std::optional<QPair<QString, QString>> captionPair(QByteArray line);
    // Every column of one line (separated by tabs; without its line end);
    // none for a blank line.
    static std::optional<QStringList> captionColumns(QByteArray line);
    // A --captions file is read a piece at a time, so its size has no bound; a
    // line longer than this (no caption is near it) is refused.
    static constexpr qint64 kMaxCaptionLineBytes = 1024 * 1024;
    enum class ListRead { Done, Stopped, LineTooLong, Unreadable };
    // Hands each pair of the file to `take` in order, until it returns false
    // (Stopped); *line is the number of the last line read.
    static ListRead readCaptionPairs(QIODevice &file, const std::function<bool(const QPair<QString, QString> &)> &take,
                                     qint64 *line);
    // The same with every column of each line.
    static ListRead readCaptionRows(QIODevice &file, const std::function<bool(const QStringList &)> &take,
                                    qint64 *line);
    // Puts a row of a --captions file into the composition: the first two
    // columns into captions 1 and 2 (a row of one column empties the second),
    // each further column into the next text item in drawing order that is
    // neither. An error text when the composition has too few of them.
    static QString putRow(Composition &composition, const QStringList &row);
    // Fills the composition's slots as --text and --picture ask (the
    // defaults of the text slots first). An error text when a key names no
    // slot or a picture cannot be used.
    static QString fillSlots(Composition &composition, const Options &options);
    // A size as the two size boxes take it: "WxH" (x, X or ×), or one number
    // for both; none when it is not written so.
    static std::optional<std::pair<int, int>> sizeOf(const QString &text);
    // The picture OUT's type asks for; null when the size breaks the limits.
    // Webm only with a profile whose moving stickers are WebM.
    enum class Kind { Jpeg, Png, Gif, WebP, Webm };
    static std::optional<Kind> kindOf(const QString &output);
    static bool isAnimation(Kind kind) { return kind == Kind::Gif || kind == Kind::WebP; }
    static QImage picture(const Composition &composition, Kind kind, const std::optional<std::pair<int, int>> &size);
    static QByteArray encode(const QImage &picture, Kind kind);
    // The file of an animated kind: one loop of the composition's animation,
    // looping forever; empty when it cannot be made.
    static QByteArray animation(const Composition &composition, Kind kind, bool transparent,
                                const std::optional<std::pair<int, int>> &size);
    // The encoder's format of a kind.
    static Encoder::Format formatOf(Kind kind);
    // OUT with %d replaced by number (%% stands for one %).
    static QString numbered(const QString &output, int number);
};
