// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "runtime/own_picture.h"

#include <QList>
#include <QString>

class QMimeData;

// Adding the user's own pictures and categories to the material library. No
// widget: the binder asks, shows the outcome and reloads the lists.
//
// A GIF or WebP is added as it is, byte for byte (an animation keeps moving);
// every other picture becomes a PNG (converted, transparency kept). The copy is
// named after its source: "cat.png", and when that is taken "cat (2).png",
// "cat (3).png" and so on, with ".gif" or ".webp" for those kept as they are. Nothing is ever replaced, and a copy that
// fails leaves no file behind (NewFile).
class LibraryImport
{
public:
    struct Outcome
    {
        QList<QString> added;        // paths of the new files, in the order given
        QList<OwnPicture> pictures;  // every picture offered, by name and refusal (without the picture)
        int notWritten = 0;          // accepted pictures the folder did not take
    };

    // The longest file name, in bytes, that file systems take (NAME_MAX, and the
    // UTF-16 limit of FAT and exFAT is never the tighter one for UTF-8 of the same text).
    static constexpr int kMaxNameBytes = 255;

    // The n-th name tried for a copy of `base` (n from 1): "base.png", "base (2).png", ...
    // (`suffix` instead of "png"). A name that would pass kMaxNameBytes (in UTF-8)
    // has its base shortened, a whole character at a time, until the number and suffix fit.
    static QString copyName(const QString &base, int attempt, const QString &suffix = QStringLiteral("png"));

    // Copies the pictures a drop offers into `folder`, made when missing. The
    // pictures are read and written one at a time. Safe on any thread.
    static Outcome addPictures(const QString &folder, const QMimeData &data);
    // The bytes a picture is stored as: its own bytes when it was a PNG, or a GIF
    // or WebP read with OwnPicture::Frames::Checked; else the picture as a PNG.
    static QByteArray storedBytes(const OwnPicture &picture);
    // The suffix of the stored copy, without its dot: "gif" or "webp" for those
    // stored as they are, else "png".
    static QString storedSuffix(const OwnPicture &picture);

    enum class NameProblem { None, Empty, Separator, LeadingDot, ControlCharacter, Exists };
    // Whether `name` can be a new category in `root`: not empty, without / or \,
    // without control characters (C0, DEL, C1, line and paragraph separators and the
    // marks that turn text direction), not starting with a dot, and not the name of
    // anything there.
    static NameProblem checkCategoryName(const QString &root, const QString &name);
    // Why a name was refused, in the program's words; empty for None.
    static QString problemText(NameProblem problem, const QString &name);
    // Makes the category folder; false when the name is refused or the folder
    // cannot be made (*problem says which, None for the latter).
    static bool createCategory(const QString &root, const QString &name, NameProblem *problem = nullptr);

    // Whether the cache folder exists and a file can be made in it.
    static bool folderWritable(const QString &folder);

private:
    static void add(const QString &folder, const OwnPicture &picture, Outcome &outcome);
};
