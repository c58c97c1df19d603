// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "export/byte_budget.h"
#include "export/sticker_profile.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

// The one way a composition becomes a sticker's file: render(composition,
// profile) gives the bytes, picture() the picture before it is encoded. Every
// output goes through it: 保存并复制, the transparent sticker, the animated
// saves and the command line with their own profiles, the chat platforms
// with theirs. Where the file goes (the next numbered file, the clipboard) is
// the caller's.
//
// The program's own profiles keep the size boxes' stretch of the canvas
// (Renderer::render). The platforms' profiles cut the sticker to its content
// (whatever any frame draws) and draw that content AT the profile's size
// (Renderer::renderAt): from each picture's own bytes and the captions'
// fonts, never an enlargement of the canvas's picture.
class StickerExport
{
public:
    // Choices a profile leaves to the user.
    // What becomes of a moving sticker whose loop plays longer than its
    // platform allows: cut to the longest whole loop that fits (the longest
    // time within the limit after which the most of its motions and moving
    // pictures start again; sped up when not even one of them fits), or
    // sped up to play its whole loop within the limit.
    enum class TooLong { Cut, Speed };

    struct Options
    {
        std::optional<int> border;  // output pixels, 0-20; the profile's own when unset
        std::optional<QColor> borderColour;
        std::optional<TooLong> tooLong;  // cut when unset
    };

    // How a moving sticker's loop is fitted to a limit of `maxMs` (0: none):
    // the output plays durationMs, showing the composition's moments
    // 0 to sourceMs in that time.
    struct Timing
    {
        qint64 durationMs = 0;
        qint64 sourceMs = 0;
        QString note;  // what was done, for the user; empty when nothing
    };
    static Timing timing(const Composition &composition, qint64 maxMs, TooLong tooLong);
    // The output moments of the frames of a loop of durationMs at
    // framesPerSecond, with at least minFrames and at most maxFrames (0: no
    // limit) frames; each frame lasts until the next one's moment, the last
    // until durationMs.
    static QList<qint64> frameTimes(qint64 durationMs, int framesPerSecond, int minFrames, int maxFrames);

    // Where the content goes in a cut sticker: the canvas rectangle drawn and
    // the picture's size.
    struct Layout
    {
        QRectF source;
        QSize size;
    };

    // Room kept round the content, in output pixels, for its antialiased rim.
    static constexpr int kEdge = 2;

    // The pixels of the canvas that any frame of the composition draws
    // (transparent ground); the whole canvas when nothing is drawn.
    static QRect contentOf(const Composition &composition);
    // The layout of a cutting profile for content of that size: the content
    // at `scale` of the largest size the profile's rule gives it inside a
    // border of `border` pixels. The picture's size does not change with the
    // scale where the rule fixes it (Exact, LongerSide); under AtMost it
    // shrinks with the content.
    static Layout layout(const StickerProfile &profile, const QRect &content, int border, qreal scale = 1);
    static int borderOf(const StickerProfile &profile, const Options &options);

    // The whole canvas on the profile's ground at the canvas's own size, before
    // any cut or stretch: what the transparent animations measure and cut alike.
    static QImage canvas(const Composition &composition, const StickerProfile &profile, qint64 timeMs = 0);

    // The picture of one moment as the profile draws it; null when it breaks
    // the picture limits.
    static QImage picture(const Composition &composition, const StickerProfile &profile, qint64 timeMs = 0,
                          const Options &options = {});

    struct Result
    {
        QByteArray bytes;             // empty when no file can be made within the profile's rules
        ByteBudget::Outcome outcome;  // what the budget search did (a still sticker)
        QString report;               // the same for the user
        int frames = 1;
    };
    // The file of the composition for the profile in `format` (one the
    // profile allows). A still sticker over the profile's byte limit gives up
    // quality, colours, then size (ByteBudget); one that cannot fit gives
    // empty bytes. A moving composition becomes an animation where the
    // profile's moving stickers take the format (a PNG then is an APNG;
    // StickerProfile::movesAs), through the moving budget
    // (ByteBudget::fitMoving) and within the platform's time (Options::tooLong);
    // elsewhere its picture at rest.
    static Result render(const Composition &composition, const StickerProfile &profile, Encoder::Format format,
                         const Options &options = {});

    // The frames of a moving sticker as render() draws them first (full size,
    // the profile's frame rate), for a comparison with other encoders; the
    // profile is the one a moving composition is drawn with (forMoving()).
    static QList<AnimationFrame> movingFrames(const Composition &composition, const StickerProfile &profile,
                                              const Options &options = {});

private:
    // What every frame of a moving sticker is drawn with.
    struct MovingPlan
    {
        Timing timing;
        QRect content;
        int border = 0;
        QColor borderColour;
    };
    static MovingPlan movingPlan(const Composition &composition, const StickerProfile &profile, const Options &options);
    static QList<AnimationFrame> drawMoving(const Composition &composition, const StickerProfile &profile,
                                            const MovingPlan &plan, const Options &options, qreal scale, int rate);
    static Result renderMoving(const Composition &composition, const StickerProfile &profile, Encoder::Format format,
                               const Options &options);
    static QImage cutPicture(const Composition &composition, const StickerProfile &profile, const QRect &content,
                             int border, const QColor &borderColour, qreal scale, qint64 timeMs);
};
