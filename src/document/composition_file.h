// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A composition as a file (.pelmora): a ZIP archive holding
//   composition.json        the composition, versioned (kVersion)
//   pictures/<sha-1>.<ext>  each picture's original bytes, once per content
//   masks/<sha-1>.png       each cut-out's mask, 8-bit grey at its picture's own size
//   thumbnail.png           the sticker on its ground, kThumbnailSide px on its longer side
//
// Reading takes nothing on trust: an unsafe entry name, an archive or picture
// over the limits (a picture as own pictures are: 64 MB, 16384 px a side), a
// ZIP bomb, a missing picture, a malformed composition.json or one of a newer
// version, a caption's font or words beyond what can be drawn, a picture drawn
// larger than its own size, pictures that together would take more memory
// than kMaxDrawnBytes (their masks counted in) or a cut-out's mask that is
// damaged or not of its picture's size each refuse the whole file with a
// reason the user can read, and the caller keeps what it had.
//
// A picture's `source` is stored as its file name alone: a shared file tells
// nothing of where its maker keeps their files. Older files holding a whole
// path are read, keeping the name only.
class CompositionFile
{
public:
    // The newest version this program reads. A file is written in the oldest
    // version that holds everything its composition uses, so an older program
    // refuses what it would lose instead of dropping it, and opens the rest:
    // kStillVersion (every program since the first reads it), kMovingVersion
    // when something moves, kShapedVersion when a picture has a mask or a crop
    // or an item an outline of its shape, kVersion for what came after them
    // (kTextVersion: text items; template slots, groups of items, an item's soft shadow,
    // a turned caption).
    // A field is refused in a file of a version older than the one that brought it.
    static constexpr int kVersion = 4;
    static constexpr int kTextVersion = 4;
    static constexpr int kShapedVersion = 3;
    static constexpr int kMovingVersion = 2;
    static constexpr int kStillVersion = 1;
    // The periods a motion may have in a file.
    static constexpr int kShortestMotionMs = 100;
    static constexpr int kLongestMotionMs = 60 * 1000;
    static constexpr int kThumbnailSide = 256;
    // The unpacked total of one file; far above any real sticker, far below the memory of a small machine.
    static constexpr qint64 kMaxUnpackedBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxDocumentBytes = qint64(8) * 1024 * 1024;
    // A caption's font: the program draws 21 px; Qt's font engines fail from
    // 65,536 px on. Point sizes are held to the same pixels at 96 dpi.
    static constexpr int kMaxFontPixels = 1000;
    static constexpr qreal kMaxFontPoints = kMaxFontPixels * 72 / 96.0;
    // Letter and word spacing, in pixels or per cent of the normal spacing.
    static constexpr qreal kMaxFontSpacing = 1000;
    // What a caption edit box holds.
    static constexpr qsizetype kMaxCaptionLength = 32767;
    // What the pictures of one file may hold decoded at their drawn sizes, 4
    // bytes a pixel, each distinct picture and size counted once; checked before
    // any is decoded. A picture of the most pixels own pictures may have
    // (16384 x 16384) fits once; real stickers hold a few megabytes.
    static constexpr qint64 kMaxDrawnBytes = qint64(1024) * 1024 * 1024;
    static inline const QString kSuffix = QStringLiteral(".pelmora");
    static inline const QString kDocumentEntry = QStringLiteral("composition.json");
    static inline const QString kThumbnailEntry = QStringLiteral("thumbnail.png");

    enum class Refusal {
        None,
        Unreadable,      // the file cannot be opened or read
        NotAFile,        // not a ZIP archive, or no composition.json in it
        UnsafeEntry,     // an entry named with "..", an absolute path ...
        TooLarge,        // over a size limit, packed or unpacked
        Damaged,         // an entry that does not unpack
        Malformed,       // composition.json that is not what this program writes
        Newer,           // written by a newer version of the program
        MissingPicture,  // an item names a picture the archive does not hold
        PictureTooLarge,
        BadPicture,          // a picture that does not decode
        FontOutOfRange,      // a caption's font too large (or its spacing too wide) to draw
        TextTooLong,         // a caption longer than an edit box holds
        PictureOverdrawn,    // a picture drawn at a size larger than its own
        PicturesOverBudget,  // the pictures together drawn take more than kMaxDrawnBytes
        BadMask,             // a cut-out's mask missing, damaged, not 8-bit grey or not its picture's size
        BadCrop,             // a picture's crop of an unknown shape, empty or past the picture
        BadBorder,           // an item's outline of a width out of 0-20 or a colour that is none
        BadSlot,  // a template slot without a name, named twice, with a name too long or on an item that cannot be one
        GroupMissingItem,  // a group names an item the composition does not hold
        GroupItemTwice,    // an item in two groups, or twice in one
        GroupNested,       // a group written inside a group
        BadText,           // a text item's family, alignment, writing, spacing, box or backdrop out of range
        BadShadow,         // an item's shadow of an offset or blur out of range or a colour that is none
    };

    struct Loaded
    {
        Composition composition;
        Refusal refusal = Refusal::None;
        // Why the file was refused, naming it, for a toast; empty when read.
        QString reason;
        bool ok() const { return refusal == Refusal::None; }
    };

    // `name` is what the user knows the file by (its file name), for the reason.
    static Loaded fromBytes(const QByteArray &bytes, const QString &name);
    static Loaded read(const QString &path);

    // The file's bytes; empty when the composition cannot be written (a
    // picture without bytes, or the archive could not be made).
    static QByteArray toBytes(const Composition &composition);
    // composition.json alone.
    static QByteArray documentJson(const Composition &composition);
    static QImage thumbnail(const Composition &composition);

    // Writes the file whole or not at all. With `replace` an existing file of
    // that name is replaced in one step (the user chose to overwrite it);
    // without, the name is claimed exclusively and an existing file stays.
    static bool write(const QString &path, const Composition &composition, bool replace);

    // What a file keeps of a picture's source: the name of its file, without
    // the folders (empty stays empty).
    static QString sourceName(const QString &source);

    // The reason text for a refusal of the file `name`.
    static QString reasonText(Refusal refusal, const QString &name);
};
