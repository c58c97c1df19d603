// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

// The program's one PNG writer: 8-bit RGB, or RGBA when the picture has an alpha
// channel (straight, not premultiplied; a premultiplied picture is unpremultiplied
// by StraightAlpha, the same on every processor), or a palette of at most 256
// colours with their alphas for an Indexed8 picture, not interlaced. Each row gets the
// filter that leaves it the least entropy, and the rows are deflated by libdeflate,
// which packs as tight as zlib's default level in a third of its time. A large
// picture's rows are filtered and deflated in two halves side by side and joined
// into one zlib stream; the bytes do not depend on the machine.
class PngWriter
{
public:
    // The bytes of a PNG file; empty for a null picture or a failed encode.
    // `level` is libdeflate's (1-12): lower is quicker and looser.
    static QByteArray encode(const QImage &picture, int level);
    static QByteArray encode(const QImage &picture) { return encode(picture, kDeflateLevel); }

    // libdeflate's level (1-12) the rows are deflated at.
    static constexpr int kDeflateLevel = 6;
    // For a picture that is made often and looked at little (a file's preview).
    static constexpr int kQuickDeflateLevel = 1;
};
