// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/animated_sticker.h"

#include "document/composition_model.h"
#include "export/clipboard_copy.h"
#include "export/save_and_copy.h"
#include "runtime/new_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Makes an animated GIF of a composition without holding up the calling thread, then writes it as
// a numbered file and copies it to the clipboard. saveAndCopy() builds a Job whose first thread
// draws frames into a short queue while its second takes them out and encodes them; one mutex and
// one condition variable guard the queue and the flags that end the work. The encoding thread
// posts the bytes back to the thread the job was made on, where complete() lets go of the job,
// stores the result, shows the toast and calls `finished`. That thread therefore needs a running
// event loop.
const QString kSavedMessage = QStringLiteral("亲~ 动图已经保存好啦~");
const QString kNotWrittenMessage = QStringLiteral("保存失败了，动图已复制到剪贴板");
const QString kNotMadeMessage = QStringLiteral("保存失败了：输出像素大小太大，请改小一点再试");
const QString kNotEncodedMessage = QStringLiteral("保存失败了：动图没能做出来，请把输出像素大小改小一点再试");
const QString kSuffix = QStringLiteral(".gif");

}  // namespace

// One animation in the making: frames drawn on one thread and encoded in
// order on another, the interface thread only told the outcome.
class AnimatedSticker::Job
{
public:
    // m_context is made on the caller's thread and so belongs to it, which is what brings the
    // queued result back there.
    Job(const Composition &composition, Ground ground, std::function<void(const QByteArray &)> done)
        : m_frames(composition, ground)
        , m_done(std::move(done))
    {
    }

    // Both threads use the members below, so they are joined before any of those goes. The flag is
    // set under the lock so that a thread about to wait cannot miss the wake-up. A frame already
    // being drawn or encoded is completed first, so this can block for about that long.
    ~Job()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
        if (m_drawer.joinable())
            m_drawer.join();
        if (m_worker.joinable())
            m_worker.join();
    }

    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    bool isValid() const { return m_frames.isValid(); }

    // False when the threads could not be had: the job then never finishes.
    bool start()
    {
        try {
            // If only the second thread cannot be had, the first is already waiting on an empty
            // queue: the cancel flag wakes it, and it returns without posting a result, so m_done
            // is not called.
            m_worker = std::thread([this] { encode(); });
            m_drawer = std::thread([this] { draw(); });
        } catch (const std::system_error &) {
            {
                const std::lock_guard lock(m_mutex);
                m_cancelled = true;
            }
            m_changed.notify_all();
            if (m_worker.joinable())
                m_worker.join();
            return false;
        }
        return true;
    }

private:
    // The drawing thread: m_frames is its own from here on.
    void draw()
    {
        while (!m_frames.atEnd()) {
            {
                std::unique_lock lock(m_mutex);
                // With kMaxWaitingFrames frames queued the drawing sleeps here until the encoder
                // takes one, which bounds the memory held by finished frames.
                m_changed.wait(
                    lock, [this] { return m_cancelled || m_broken || m_waiting.size() < size_t(kMaxWaitingFrames); });
                if (m_cancelled || m_broken)
                    break;
            }
            // Drawn without the lock, so the encoder can take frames meanwhile. A null image is
            // either a measuring step or a failure; neither is queued, and after a failure atEnd()
            // ends the loop.
            AnimationFrame frame = m_frames.next();
            if (!frame.image.isNull()) {
                {
                    const std::lock_guard lock(m_mutex);
                    m_waiting.push_back(std::move(frame));
                }
                m_changed.notify_all();
            }
        }
        const bool failed = m_frames.failed();
        {
            // Both flags change under one lock: an encoder that finds the queue empty and
            // m_allDrawn set also sees whether the drawing failed.
            const std::lock_guard lock(m_mutex);
            m_allDrawn = true;
            m_broken = m_broken || failed;
        }
        m_changed.notify_all();
    }

    // The encoding thread.
    void encode()
    {
        const std::unique_ptr<Encoder> encoder = Encoder::create(Encoder::Format::Gif, 0);
        bool ok = encoder != nullptr;
        for (;;) {
            AnimationFrame frame;
            {
                std::unique_lock lock(m_mutex);
                // m_allDrawn alone does not end the encoding: frames still queued are taken first,
                // and the loop is left only once the queue is empty.
                m_changed.wait(lock, [this] { return m_cancelled || !m_waiting.empty() || m_allDrawn; });
                if (m_cancelled)
                    return;
                if (m_waiting.empty()) {
                    ok = ok && !m_broken;
                    break;
                }
                frame = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            // The drawing may go on: there is room for another frame.
            m_changed.notify_all();
            // After a refused frame the loop goes on taking frames without encoding them until the
            // drawing thread has set m_allDrawn; then empty bytes are posted as the sign of
            // failure.
            if (ok && !encoder->addFrame(frame.image, frame.delayMs)) {
                ok = false;
                {
                    const std::lock_guard lock(m_mutex);
                    m_broken = true;  // the drawing stops
                }
                m_changed.notify_all();
            }
        }
        const QByteArray bytes = ok ? encoder->finish() : QByteArray();
        // The bytes are captured by value, as this thread may end before the call runs. Destroying
        // m_context discards a call still pending, so `this` is valid whenever the lambda runs.
        QMetaObject::invokeMethod(
            &m_context, [this, bytes] { m_done(bytes); }, Qt::QueuedConnection);
    }

    AnimationFrames m_frames;
    std::function<void(const QByteArray &)> m_done;
    QObject m_context;  // the interface thread's calls, dropped with the job
    std::thread m_drawer;
    std::thread m_worker;

    // Guards m_waiting and the three flags below; each change to them is followed by a notify on
    // m_changed, which both threads wait on.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AnimationFrame> m_waiting;
    // Also set when the drawing stopped early, so the encoder is not left waiting for more frames.
    bool m_allDrawn = false;
    bool m_broken = false;  // a frame could not be drawn or encoded
    bool m_cancelled = false;
};

AnimatedSticker::AnimatedSticker(const QString &runFolder, CompositionModel *model)
    : m_runFolder(runFolder)
    , m_model(model)
{
}

AnimatedSticker::~AnimatedSticker()
{
    // Joins the threads while the other members still exist. A result not yet delivered is
    // dropped, and its `finished` is not called.
    m_job.reset();
}

QString AnimatedSticker::pictureFolder() const
{
    return SaveAndCopy::pictureFolderOf(m_runFolder);
}

int AnimatedSticker::nextAnimationNumber(const QString &folder)
{
    return NewFile::nextNumber(folder, kSuffix);
}

QString AnimatedSticker::writeNextAnimation(const QString &folder, const QByteArray &bytes)
{
    return NewFile::writeNumbered(folder, bytes, kSuffix);
}

void AnimatedSticker::saveAndCopy(Ground ground, std::function<void(const QString &path)> finished)
{
    if (m_job != nullptr) {
        if (finished)
            finished(QString());
        return;
    }
    // The composition is read here, on the calling thread; later changes to the model do not reach
    // the job.
    auto job = m_model != nullptr
        ? std::make_shared<Job>(m_model->composition(), ground, [this](const QByteArray &gif) { complete(gif); })
        : nullptr;
    if (job == nullptr || !job->isValid()) {
        toast(kFailureToastMs, kNotMadeMessage);
        if (finished)
            finished(QString());
        return;
    }
    if (!job->start()) {
        toast(kFailureToastMs, kNotEncodedMessage);
        if (finished)
            finished(QString());
        return;
    }
    // Setting these after start() is in time even if the encoding is already over: the result is a
    // queued call and cannot run before control returns to the event loop.
    m_finished = std::move(finished);
    m_job = std::move(job);
}

// Runs as the job's queued call. Moving m_job out makes busy() false from the first step on, while
// the timer's lambda keeps the job alive until this call has returned.
void AnimatedSticker::complete(const QByteArray &gif)
{
    // The job is inside one of its own calls: it goes once that call is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [job = std::move(m_job)] { Q_UNUSED(job); });
    // Emptied before it is called, so that `finished` may itself start the next animation and have
    // its callback kept.
    const std::function<void(const QString &)> finished = std::exchange(m_finished, {});

    QString path;
    if (gif.isEmpty()) {
        toast(kFailureToastMs, kNotEncodedMessage);
    } else {
        const QString folder = pictureFolder();
        QDir().mkpath(folder);
        path = writeNextAnimation(folder, gif);
        // Copied even when no file was written and `path` is empty, which is what
        // kNotWrittenMessage tells the user.
        ClipboardCopy::copyPictureFile(gif, path);
        toast(path.isEmpty() ? kFailureToastMs : kSavedToastMs, path.isEmpty() ? kNotWrittenMessage : kSavedMessage);
    }
    if (finished)
        finished(path);
}

void AnimatedSticker::toast(int timeout, const QString &message) const
{
    if (m_toast)
        m_toast(timeout, QString(), QString(), message);
}
