// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

class CompositionModel;

// The output step: the composition drawn on its ground by the renderer, at
// its output size (the caption window's size boxes), becomes the next
// numbered JPEG in the picture folder and the picture on the clipboard; a
// toast tells the user the outcome. The editor's chrome (the selection's
// handles) is never part of it.
class SaveAndCopy
{
public:
    // showToast(timeout ms, first button text, second button text, message).
    using ToastCallback = std::function<void(int timeout, const QString &firstButtonText,
                                             const QString &secondButtonText, const QString &message)>;

    static constexpr int kSavedToastMs = 500;
    static constexpr int kFailureToastMs = 2500;

    // runFolder: the folder pictures are saved under (cache/My picture).
    // model: the composition that is saved, held weakly.
    SaveAndCopy(const QString &runFolder, CompositionModel *model);

    void setToastCallback(ToastCallback callback) { m_toast = std::move(callback); }

    // Saves and copies; returns the path of the file written, or empty text when
    // no file could be written. The picture folder is created when it is missing.
    // An existing picture is never overwritten. When the file cannot be written
    // the clipboard still gets the picture and the toast says it was not saved;
    // when no picture can be made at all (an output size beyond the snapshot's
    // limits) the clipboard is left as it was.
    QString saveAndCopy();

    // The picture saveAndCopy encodes: the composition on its ground at its
    // output size, at the moment timeMs of its animation. Null when it breaks
    // the picture limits.
    static QImage picture(const Composition &composition, qint64 timeMs = 0);

    // Puts on the clipboard exactly the picture saveAndCopy would put there (the
    // same size rules, the same JPEG) and writes no file; the toast says
    // kCopiedMessage for kSavedToastMs. Returns false when no picture could be made.
    bool copyToClipboard();

    // Shows the picture folder in the desktop's file manager (created when missing).
    // Without a program that opens folders the toast says so, and it returns false.
    bool openPictureFolder();

    QString pictureFolder() const;
    // RunDirectory/cache/My picture for the run folder `runFolder`.
    static QString pictureFolderOf(const QString &runFolder);

    // The first number n, from the count of *.jpg files in folder plus 1 upward,
    // for which n.jpg does not exist in any letter case.
    static int nextPictureNumber(const QString &folder);
    // Writes the bytes as a new n.jpg in folder, from nextPictureNumber upward,
    // and returns its path; empty text when the file could not be written whole.
    // The name is claimed exclusively: another program (or another instance)
    // saving into the same folder at the same moment never gets the same name,
    // the loser of a race takes the next free number, and an existing file is
    // never replaced. The file appears complete under its name (written beside
    // it first, then linked in) where the file system has hard links.
    static QString writeNewPicture(const QString &folder, const QByteArray &bytes);
    // The leading whole number of a text, as C's atoi reads it: blanks skipped,
    // an optional sign, then digits ("200px" gives 200, "abc" 0, "-50" -50);
    // clamped to the int range.
    static int leadingInteger(const QString &text);

private:
    // The composition's picture; null when no picture can be made.
    QImage snapshot() const;
    void toast(int timeout, const QString &message) const;

    QString m_runFolder;
    QPointer<CompositionModel> m_model;
    ToastCallback m_toast;
};
