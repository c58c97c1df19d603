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
// Full strength, used by reduced() alone; reducedTogether() sets its own level.
constexpr float kDither = 1.0F;

}  // namespace

// Builds a palette from the picture, maps the pixels to indices straight into the output's memory,
// then copies the palette into its colour table. A null picture, a failed step or a lack of memory
// gives a null picture.
QImage PaletteReduction::reduced(const QImage &picture, int colours)
{
    if (picture.isNull())
        return {};
    // A request for 0 becomes 2 and one for 1000 becomes 256, the most that 8-bit indices can
    // address.
    colours = std::clamp(colours, 2, kMaxColours);
    // One picture is reduced on this thread alone: libimagequant's threads
    // would share out its rows and wait for each other, three times slower on
    // a busy machine. The thread's own setting is given back afterwards.
    struct OneThread
    {
        // Initialised before the constructor's body runs, so it holds the setting from before the
        // change. The object lives outside the try block and restores that setting on every way
        // out, exceptions included; copying is barred so that this happens once.
        int before = omp_get_max_threads();
        OneThread() { omp_set_num_threads(1); }
        ~OneThread() { omp_set_num_threads(before); }
        OneThread(const OneThread &) = delete;
        OneThread &operator=(const OneThread &) = delete;
    } oneThread;
    try {
        // libimagequant wants bytes in the order R, G, B, A with straight alpha, which is this
        // format's layout.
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
        // The rows are borrowed, not copied, so `rows` and `rgba` must outlive the image. The cast
        // only fits the parameter's type. The final 0 selects the library's default gamma, that of
        // sRGB.
        liq_image *image =
            liq_image_create_rgba_rows(attr, const_cast<void **>(rows.data()), rgba.width(), rgba.height(), 0);
        // Starts as null so that the cleanup can tell whether quantising produced a result.
        liq_result *result = nullptr;
        bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
        // Row pointers are needed because QImage pads rows to four bytes: a row 5 pixels wide
        // takes 8 bytes in memory.
        std::vector<unsigned char *> outRows(static_cast<size_t>(out.height()));
        for (int y = 0; y < out.height(); ++y)
            outRows[static_cast<size_t>(y)] = out.scanLine(y);
        if (ok) {
            // The level must be set before remapping, which is the step that dithers.
            liq_set_dithering_level(result, kDither);
            ok = liq_write_remapped_image_rows(result, image, outRows.data()) == LIQ_OK;
        }
        // Read after remapping, because that step may still refine the palette. Entry i of the
        // table is the colour of pixel value i, so the order must be kept.
        if (ok) {
            const liq_palette *palette = liq_get_palette(result);
            QList<QRgb> table;
            for (unsigned i = 0; i < palette->count; ++i)
                table.append(
                    qRgba(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a));
            out.setColorTable(table);
        }
        // Success and failure both come through here. The palette belongs to the result and has
        // been copied by now, and `out` owns its pixels, so both survive the release.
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

// Collects the colours of all frames in one histogram, quantises it once and maps each frame with
// that one result, so an index means the same colour in every frame. Pictures come back in the
// order given, and a failure with any frame gives an empty list.
QList<QImage> PaletteReduction::reducedTogether(const QList<QImage> &frames, int colours)
{
    if (frames.isEmpty())
        return {};
    // One entry is kept back for the transparent one the animation's unchanged pixels take.
    colours = std::clamp(colours, 2, kMaxColours) - 1;
    try {
        // Holds the converted frames until the end, as the libimagequant images read from their
        // memory.
        QList<QImage> rgba;
        for (const QImage &frame : frames) {
            rgba.append(StraightAlpha::converted(frame, QImage::Format_RGBA8888));
            if (rgba.back().isNull())
                return {};
        }
        liq_attr *attr = liq_attr_create();
        if (attr == nullptr)
            return {};
        liq_set_max_colors(attr, colours);
        liq_set_speed(attr, kSpeed);
        liq_histogram *histogram = liq_histogram_create(attr);
        // Each image keeps using its own row pointers when it is remapped later, so they are
        // stored here instead of in the loop that creates them.
        std::vector<std::vector<const void *>> rows(static_cast<size_t>(rgba.size()));
        std::vector<liq_image *> images;
        bool ok = histogram != nullptr;
        // The first failure stops the loop, and control goes on to the shared cleanup instead of
        // returning early.
        for (qsizetype i = 0; ok && i < rgba.size(); ++i) {
            const QImage &frame = rgba.at(i);
            auto &frameRows = rows[static_cast<size_t>(i)];
            frameRows.resize(static_cast<size_t>(frame.height()));
            for (int y = 0; y < frame.height(); ++y)
                frameRows[static_cast<size_t>(y)] = frame.constScanLine(y);
            liq_image *image = liq_image_create_rgba_rows(attr, const_cast<void **>(frameRows.data()), frame.width(),
                                                          frame.height(), 0);
            ok = image != nullptr;
            if (ok) {
                // Stored before it goes into the histogram, so that the cleanup also releases an
                // image whose adding failed.
                images.push_back(image);
                ok = liq_histogram_add_image(histogram, attr, image) == LIQ_OK;
            }
        }
        liq_result *result = nullptr;
        ok = ok && liq_histogram_quantize(histogram, attr, &result) == LIQ_OK;
        QList<QImage> out;
        QList<QRgb> table;
        if (ok) {
            liq_set_dithering_level(result, 0);
            for (size_t i = 0; ok && i < images.size(); ++i) {
                QImage reduced(rgba.at(qsizetype(i)).size(), QImage::Format_Indexed8);
                ok = !reduced.isNull();
                // If the picture could not be allocated its height is 0 and this stays empty; `ok`
                // is already false and the whole list is dropped later.
                std::vector<unsigned char *> outRows(static_cast<size_t>(reduced.height()));
                for (int y = 0; ok && y < reduced.height(); ++y)
                    outRows[static_cast<size_t>(y)] = reduced.scanLine(y);
                ok = ok && liq_write_remapped_image_rows(result, images[i], outRows.data()) == LIQ_OK;
                out.append(reduced);
            }
            // Read once after the last frame is mapped, since all frames share it, and copied
            // before the result is destroyed.
            const liq_palette *palette = liq_get_palette(result);
            for (unsigned i = 0; ok && i < palette->count; ++i)
                table.append(
                    qRgba(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a));
        }
        if (result != nullptr)
            liq_result_destroy(result);
        for (liq_image *image : images)
            liq_image_destroy(image);
        if (histogram != nullptr)
            liq_histogram_destroy(histogram);
        liq_attr_destroy(attr);
        if (!ok)
            return {};
        // Only an alpha of exactly 0 counts. A missing entry goes at the end, where it leaves the
        // indices already written valid. When 256 colours are asked for, libimagequant is limited
        // to 255, so the table still ends at 256 at most.
        if (std::none_of(table.cbegin(), table.cend(), [](QRgb entry) { return qAlpha(entry) == 0; }))
            table.append(qRgba(0, 0, 0, 0));
        // Set only now that the table is complete, so every frame gets the same one with the
        // transparent entry in it.
        for (QImage &frame : out)
            frame.setColorTable(table);
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
