// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/palette_reduction.h"

#include "runtime/straight_alpha.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// libimagequant's speed (1-10): 8 keeps most of the slower settings' quality in a tenth of their time.
constexpr int kSpeed = 8;
constexpr float kDither = 1.0F;

}  // namespace

QImage PaletteReduction::reduced(const QImage &picture, int colours)
{
    if (picture.isNull())
        return {};
    colours = std::clamp(colours, 2, kMaxColours);
    // One picture is reduced on this thread alone: libimagequant's threads
    // would share out its rows and wait for each other, three times slower on
    // a busy machine. The thread's own setting is given back afterwards.
    struct OneThread
    {
        int before = omp_get_max_threads();
        OneThread() { omp_set_num_threads(1); }
        ~OneThread() { omp_set_num_threads(before); }
        OneThread(const OneThread &) = delete;
        OneThread &operator=(const OneThread &) = delete;
    } oneThread;
    try {
        const QImage rgba = StraightAlpha::converted(picture, QImage::Format_RGBA8888);
        if (rgba.isNull())
            return {};
        QImage out(rgba.size(), QImage::Format_Indexed8);
        if (out.isNull())
            return {};
        liq_attr *attr = liq_attr_create();
        if (attr == nullptr)
            return {};
        liq_set_max_colors(attr, colours);
        liq_set_speed(attr, kSpeed);
        // Rows of the picture as libimagequant reads them, the picture's own memory.
        std::vector<const void *> rows(static_cast<size_t>(rgba.height()));
        for (int y = 0; y < rgba.height(); ++y)
            rows[static_cast<size_t>(y)] = rgba.constScanLine(y);
        liq_image *image =
            liq_image_create_rgba_rows(attr, const_cast<void **>(rows.data()), rgba.width(), rgba.height(), 0);
        liq_result *result = nullptr;
        bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
        std::vector<unsigned char *> outRows(static_cast<size_t>(out.height()));
        for (int y = 0; y < out.height(); ++y)
            outRows[static_cast<size_t>(y)] = out.scanLine(y);
        if (ok) {
            liq_set_dithering_level(result, kDither);
            ok = liq_write_remapped_image_rows(result, image, outRows.data()) == LIQ_OK;
        }
        if (ok) {
            const liq_palette *palette = liq_get_palette(result);
            QList<QRgb> table;
            for (unsigned i = 0; i < palette->count; ++i)
                table.append(
                    qRgba(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a));
            out.setColorTable(table);
        }
        if (result != nullptr)
            liq_result_destroy(result);
        if (image != nullptr)
            liq_image_destroy(image);
        liq_attr_destroy(attr);
        return ok ? out : QImage();
    } catch (const std::bad_alloc &) {
        return {};
    }
}
