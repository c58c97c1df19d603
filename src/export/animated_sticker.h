// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/animation_frames.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CompositionModel;

// 保存动图并复制 and 保存透明动图并复制: one loop of the composition's
// animation (AnimationFrames) becomes the next numbered GIF in the picture
// folder, looping forever, and the file on the clipboard (its bytes as
// image/gif, and the file itself for file managers and chat programs); a
// toast tells the outcome, after everything else is done.
//
// The frames are drawn on a thread of their own, from a copy of the
// composition and frames decoded apart from the canvas's playback, and encoded
// on another thread as they come: the interface never waits on the making of
// a frame, and the canvas plays on meanwhile. One animation is made at a time.
class AnimatedSticker
{
public:
    // showToast(timeout ms, first button text, second button text, message).
    using ToastCallback = std::function<void(int timeout, const QString &firstButtonText,
                                             const QString &secondButtonText, const QString &message)>;
    using Ground = AnimationFrames::Ground;

    static constexpr int kSavedToastMs = 500;
    static constexpr int kFailureToastMs = 2500;
    // Frames drawn but not yet encoded: the drawing waits for the encoder beyond this.
    static constexpr int kMaxWaitingFrames = 6;

    // runFolder: the folder pictures are saved under (cache/My picture).
    // model: the composition that is saved, held weakly.
    AnimatedSticker(const QString &runFolder, CompositionModel *model);
    // Waits for an encode in progress to stop; its file is not written.
    ~AnimatedSticker();

    void setToastCallback(ToastCallback callback) { m_toast = std::move(callback); }

    // Starts making the animation of the composition as it is now. `finished`
    // gets the path of the file written, or empty text when none was; it is
    // called once, from the event loop, after the toast (at once when no
    // animation can be made). While one is being made, a second call finishes
    // at once with empty text and changes nothing.
    void saveAndCopy(Ground ground, std::function<void(const QString &path)> finished);
    bool busy() const { return m_job != nullptr; }

    QString pictureFolder() const;

    // The first number n, from the count of *.gif files in folder plus 1 upward,
    // for which n.gif does not exist in any letter case.
    static int nextAnimationNumber(const QString &folder);
    // Writes the bytes as the next free n.gif, claimed exclusively; returns the
    // path, or empty text when nothing could be written.
    static QString writeNextAnimation(const QString &folder, const QByteArray &bytes);

private:
    class Job;

    void complete(const QByteArray &gif);
    void toast(int timeout, const QString &message) const;

    QString m_runFolder;
    QPointer<CompositionModel> m_model;
    ToastCallback m_toast;
    std::shared_ptr<Job> m_job;
    std::function<void(const QString &)> m_finished;
};
