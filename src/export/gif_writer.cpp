/*
 * Turns one picture into the bytes of a still GIF in two stages. The encode method splits the
 * pixels into colour planes, lets giflib choose a palette and then corrects the indices and
 * palette entries itself; writeFile streams the result through giflib into a byte array. Both
 * stages rely on index 255 being the transparent entry when the picture has clear pixels, so the
 * quantiser must be limited to 255 colours before those indices are overwritten. A failed stage,
 * or running out of memory, gives empty bytes.
 */
#include "export/gif_writer.h"

#include <gif_lib.h>

#include <new>
#include <vector>

namespace {

constexpr int kPaletteSize = 256;
constexpr int kTransparentIndex = kPaletteSize - 1;
constexpr int kGifSideLimit = 65535;  // screen and image sizes are 16-bit fields

// giflib compares the returned count with the length it asked for and takes a difference as a
// failed write.
int appendToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<QByteArray *>(gif->UserData);
    out->append(reinterpret_cast<const char *>(data), length);
    return length;
}

bool writeFile(QByteArray &out, int width, int height, const GifColorType *palette, bool withTransparency,
               const std::vector<GifByteType> &indices)
{
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendToBuffer, &error);
    if (gif == nullptr)
        return false;
    // Transparency needs GIF89a, and the version has to be set before the screen descriptor, which
    // goes out together with the version stamp.
    EGifSetGifVersion(gif, true);

    // giflib accepts only a power of two as colour count, so the whole table goes in even when
    // fewer entries are used.
    ColorMapObject *map = GifMakeMapObject(kPaletteSize, palette);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // The control block applies to the image that follows it, so it must precede the image
    // descriptor. Without it, index 255 is an ordinary colour.
    if (ok && withTransparency) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = 0;
        control.TransparentColor = kTransparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
        // The offset is computed in size_t because 65534 * 65535 does not fit in an int.
        auto *row = const_cast<GifPixelType *>(indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
        ok = EGifPutLine(gif, row, width) == GIF_OK;
    }
    int closeError = 0;
    // EGifCloseFile writes the trailer and frees the handle whatever happened before.
    if (EGifCloseFile(gif, &closeError) != GIF_OK)
        ok = false;
    // giflib made its own copy of the map for the screen descriptor, so this one still has to be
    // freed here.
    if (map != nullptr)
        GifFreeMapObject(map);
    return ok;
}

}  // namespace

QByteArray GifWriter::encode(const QImage &picture)
{
    if (picture.isNull() || picture.width() > kGifSideLimit || picture.height() > kGifSideLimit)
        return {};
    try {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        if (argb.isNull())
            return {};
        const int width = argb.width();
        const int height = argb.height();
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);

        std::vector<GifByteType> red(count);
        std::vector<GifByteType> green(count);
        std::vector<GifByteType> blue(count);
        std::vector<bool> clear(count, false);
        bool anyClear = false;
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = line[x];
                red[base + x] = static_cast<GifByteType>(qRed(pixel));
                green[base + x] = static_cast<GifByteType>(qGreen(pixel));
                blue[base + x] = static_cast<GifByteType>(qBlue(pixel));
                // Alpha 127 becomes a hole, while alpha 128 is kept as a fully opaque pixel.
                if (qAlpha(pixel) < 128) {
                    clear[base + x] = true;
                    anyClear = true;
                }
            }
        }

        // With transparency the quantiser gets one entry less; the last one is the hole.
        int colours = anyClear ? kPaletteSize - 1 : kPaletteSize;
        GifColorType palette[kPaletteSize] = {};
        std::vector<GifByteType> indices(count);
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                              green.data(), blue.data(), indices.data(), palette)
            != GIF_OK)
            return {};
        // The quantiser works on 5 bits per channel and hands back its box colours
        // with the low bits lost (white comes back as 248, 248, 248). Each entry
        // becomes the exact mean of the pixels it stands for instead.
        std::vector<quint64> sums(static_cast<size_t>(kPaletteSize) * 3, 0);
        std::vector<quint64> members(kPaletteSize, 0);
        // Clear pixels went through the quantiser too and got ordinary indices. They are moved to
        // 255 here and left out of the sums, so their hidden colours do not shift the means.
        for (size_t i = 0; i < count; ++i) {
            if (clear[i]) {
                indices[i] = kTransparentIndex;
                continue;
            }
            const size_t entry = indices[i];
            sums[entry * 3] += red[i];
            sums[entry * 3 + 1] += green[i];
            sums[entry * 3 + 2] += blue[i];
            ++members[entry];
        }
        for (size_t entry = 0; entry < static_cast<size_t>(kPaletteSize); ++entry) {
            // Entries without pixels are skipped, which avoids dividing by zero; with transparency
            // this includes entry 255.
            const quint64 n = members[entry];
            if (n == 0)
                continue;
            // Adding n / 2 rounds to nearest: reds 10, 10 and 12 sum to 32, and (32 + 1) / 3 gives
            // 11 where plain division would give 10.
            palette[entry].Red = static_cast<GifByteType>((sums[entry * 3] + n / 2) / n);
            palette[entry].Green = static_cast<GifByteType>((sums[entry * 3 + 1] + n / 2) / n);
            palette[entry].Blue = static_cast<GifByteType>((sums[entry * 3 + 2] + n / 2) / n);
        }
        red = {};
        green = {};
        blue = {};

        QByteArray out;
        if (!writeFile(out, width, height, palette, anyClear, indices))
            return {};
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
