// SPDX-License-Identifier: GPL-3.0-or-later
// GIF quality, size and time against ffmpeg's palettegen/paletteuse (and that
// file squeezed by gifsicle -O3), on animations the program draws itself: a
// 40-frame loop (a face turning and one bouncing over a shaded sky) and a
// 150-frame one (four faces turning, bouncing, breathing and swaying over the
// sky and two captions), 400 x 400 on the composition's ground. The frames are
// drawn first and held; then they are encoded by ours (median of 5 rounds),
// and, when ffmpeg and gifsicle are installed, written as PNG files for
// ffmpeg (its time includes reading those files) and gifsicle (the time of
// -O3 alone). Every file is decoded by ImageMagick (convert -coalesce) and
// compared frame by frame with the frames drawn: the PSNR over all frames.
// Aims: our PSNR at least ffmpeg's, our bytes at most ffmpeg + gifsicle -O3's,
// our time at most half ffmpeg's.
//   QT_QPA_PLATFORM=offscreen ./bench/export/bench_gif_quality [folder to keep the files in]

#include "document/composition.h"
#include "export/animation_frames.h"
#include "export/encoder.h"
#include "kit/font_substitutions.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Laid out on a 140-unit square and scaled by s, so side 150 gives s of about 1.07 and a disc
// about 139 pixels wide. The disc starts 5 units in and half of its 4-unit pen lies outside it,
// which leaves 3 clear units at each edge. The off-centre light and the eyes are what make a turn
// visible.
QImage face(const QColor &colour, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the disc leaves the corners untouched, so they must
    // be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side / 140.0;
    QRadialGradient shade(QPointF(55 * s, 50 * s), 90 * s);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour.darker(130));
    painter.setBrush(shade);
    painter.setPen(QPen(QColor(50, 35, 30), 4 * s));
    painter.drawEllipse(QRectF(5 * s, 5 * s, 130 * s, 130 * s));
    painter.setBrush(QColor(40, 30, 30));
    painter.drawEllipse(QRectF(40 * s, 48 * s, 14 * s, 20 * s));
    painter.drawEllipse(QRectF(86 * s, 48 * s, 14 * s, 20 * s));
    return image;
}

// Needs no clearing fill: the three stops are opaque and fillRect covers the whole image. The
// gradient's axis leans to the right, so the colour changes along rows as well as down them.
QImage sky()
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient shade(QPointF(0, 0), QPointF(120, 400));
    shade.setColorAt(0, QColor(70, 130, 230));
    shade.setColorAt(0.6, QColor(150, 200, 245));
    shade.setColorAt(1, QColor(235, 225, 200));
    painter.fillRect(image.rect(), shade);
    return image;
}

// Gives the item its picture in two forms, the decoded image and the same picture as PNG bytes.
// The buffer writes straight into item.bytes, so the save has to come before the item is appended
// to the composition.
void addPicture(Composition &c, int id, const QImage &picture, int left, int top, int layer,
                Composition::Motion motion)
{
    Composition::Item item;
    item.id = id;
    item.picture = picture;
    QBuffer buffer(&item.bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    item.left = left;
    item.top = top;
    item.layer = layer;
    item.motion = motion;
    c.items.append(item);
}

// The periods are in milliseconds. The bounce fits twice into the 1600 ms turn, so everything is
// back at its start after 1600 ms: 40 frames of 40 ms.
Composition shortLoop()
{
    using Kind = Composition::Motion::Kind;
    Composition c;
    addPicture(c, Composition::kFirstPlacementId, sky(), 0, 0, 0, {});
    addPicture(c, Composition::kFirstPlacementId + 1, face(QColor(240, 190, 90), 150), 30, 60, 1, {Kind::Spin, 1600});
    addPicture(c, Composition::kFirstPlacementId + 2, face(QColor(120, 200, 240), 130), 230, 200, 2,
               {Kind::Bounce, 800});
    return c;
}

// The periods 6000, 1000, 2000 and 3000 ms first meet again at 6000 ms, which at 40 ms a frame
// makes the 150 frames. A changed period can change the loop's length and so the frame count.
Composition longLoop()
{
    using Kind = Composition::Motion::Kind;
    Composition c;
    addPicture(c, Composition::kFirstPlacementId, sky(), 0, 0, 0, {});
    // One index picks motion, colour, place, id and layer, so colours needs at least as many
    // entries as motions. For i = 3 the face sits at left 30 + 190 = 220 and top 30 + 170 = 200,
    // on layer 4.
    const QList<QPair<Kind, int>> motions{
        {Kind::Spin, 6000}, {Kind::Bounce, 1000}, {Kind::Breathe, 2000}, {Kind::Sway, 3000}};
    const QList<QColor> colours{QColor(240, 190, 90), QColor(120, 200, 240), QColor(240, 120, 150),
                                QColor(150, 220, 120)};
    for (int i = 0; i < motions.size(); ++i)
        addPicture(c, Composition::kFirstPlacementId + 1 + i, face(colours.at(i), 140), 30 + (i % 2) * 190,
                   30 + (i / 2) * 170, 1 + i, {motions.at(i).first, motions.at(i).second});
    for (int id : {Composition::kFirstCaptionId, Composition::kSecondCaptionId}) {
        Composition::Item caption;
        caption.id = id;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = id == Composition::kFirstCaptionId ? QStringLiteral("我太难了") : QStringLiteral("转圈圈");
        caption.font = QFont(QStringLiteral("黑体"));
        caption.font.setPixelSize(30);
        caption.colour = Qt::black;
        caption.outline = Composition::Outline{Qt::white, 2};
        caption.left = id == Composition::kFirstCaptionId ? 120 : 150;
        caption.top = id == Composition::kFirstCaptionId ? 320 : 355;
        // Above the faces' layers 1 to 4. Both captions share this layer and are given no motion.
        caption.layer = 10;
        c.items.append(caption);
    }
    return c;
}

QList<AnimationFrame> drawn(const Composition &composition)
{
    QList<AnimationFrame> frames;
    AnimationFrames maker(composition, AnimationFrames::Ground::Own);
    while (!maker.atEnd()) {
        AnimationFrame frame = maker.next();
        // Frames without an image are dropped, because later steps take sizes and pixels from each
        // frame and psnrOf compares the GIF's frame count with this list's.
        if (!frame.image.isNull())
            frames.append(frame);
    }
    return frames;
}

// True only when the program started, ended within ten minutes, did not crash and returned 0. The
// exit status is tested before the code, as the code means nothing after a crash. Error output
// passes through to the terminal.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The PSNR over every frame of a GIF as ImageMagick composes it against the
// frames drawn, on white; 0 when it cannot be read or has another frame count.
double psnrOf(const QString &gif, const QList<AnimationFrame> &frames, const QString &folder)
{
    const QString pattern = QDir(folder).filePath(QStringLiteral("shown-%03d.png"));
    // GIF frames may hold just the rectangle that changed; -coalesce turns each into the full
    // picture a viewer would see, so it can be compared with a whole drawn frame.
    if (!run(QStringLiteral("convert"), {gif, QStringLiteral("-coalesce"), QStringLiteral("PNG32:") + pattern}))
        return 0;
    double sum = 0;
    qint64 samples = 0;
    // Counts up until a file is missing, using the same three-digit names as the pattern (frame 7
    // is shown-007.png). Too few files fail at the missing one, too many at the size test below.
    for (int i = 0;; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("shown-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::exists(path)) {
            if (i != frames.size())
                return 0;
            break;
        }
        if (i >= frames.size())
            return 0;
        QImage shown(frames.at(i).image.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so the image is no longer
        // being painted on when its lines are read. Laying both pictures on white makes
        // transparent pixels compare as a viewer on white would see them.
        QPainter(&shown).drawImage(0, 0, QImage(path));
        QImage want(shown.size(), QImage::Format_RGB32);
        want.fill(Qt::white);
        QPainter(&want).drawImage(0, 0, frames.at(i).image);
        // The next GIF is decoded into the same folder, where a leftover picture would be counted
        // as one of its frames.
        QFile::remove(path);
        for (int y = 0; y < want.height(); ++y) {
            const auto *p = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *q = reinterpret_cast<const QRgb *>(want.constScanLine(y));
            for (int x = 0; x < want.width(); ++x) {
                const double dr = qRed(p[x]) - qRed(q[x]);
                const double dg = qGreen(p[x]) - qGreen(q[x]);
                const double db = qBlue(p[x]) - qBlue(q[x]);
                sum += dr * dr + dg * dg + db * db;
            }
        }
        // Three channels a pixel, so 480,000 samples for a 400 x 400 frame.
        samples += 3LL * want.width() * want.height();
    }
    // One mean over the whole animation, not an average of each frame's PSNR, so a single bad
    // frame weighs by its full squared error. A mean of 65.025 gives 65025 / 65.025 = 1000, which
    // is 30 dB. Identical pictures would divide by zero, so they are reported as 99.
    const double mse = sum / static_cast<double>(samples);
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void line(const char *name, double seconds, qint64 bytes, double db)
{
    std::printf("  %-22s %7.3f s   %8lld bytes (%5lld KB)   PSNR %5.2f dB\n", name, seconds,
                static_cast<long long>(bytes), static_cast<long long>(bytes / 1000), db);
}

// Encodes, measures and prints one animation, ours first so that its line appears even without
// ffmpeg. The GIFs go to the keep folder, or to the temporary one when keep is empty; the PNG
// files stay in the temporary folder, which is deleted on return.
void compare(const char *title, const Composition &composition, const QString &keep)
{
    const QList<AnimationFrame> frames = drawn(composition);
    std::printf("%s: %lld frames of %d x %d\n", title, static_cast<long long>(frames.size()),
                frames.isEmpty() ? 0 : frames.first().image.width(), frames.isEmpty() ? 0 : frames.first().image.height());
    QTemporaryDir work;
    const QDir folder(keep.isEmpty() ? work.path() : keep);
    // The frame count keeps the two animations' files apart in one folder: ours-40.gif and
    // ours-150.gif.
    const QString tag = QString::number(frames.size());

    std::vector<double> times;
    QByteArray ours;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        ours = Encoder::encode(Encoder::Format::Gif, frames);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    // The third of five sorted times, so one slow or fast round does not move the figure. The
    // bytes kept are the last round's.
    const double ourSeconds = times[times.size() / 2];
    const QString ourPath = folder.filePath(QStringLiteral("ours-%1.gif").arg(tag));
    {
        // The inner scope closes the file, which flushes it before convert opens it by name.
        QFile file(ourPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(ours) != ours.size())
            return;
    }
    line("ours", ourSeconds, ours.size(), psnrOf(ourPath, frames, work.path()));

    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::printf("  (ffmpeg is not installed: nothing to compare with)\n");
        return;
    }
    // Written before the timer starts, so saving these files is not charged to ffmpeg.
    for (int i = 0; i < frames.size(); ++i)
        frames.at(i).image.save(QDir(work.path()).filePath(QStringLiteral("in-%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    const QString theirs = folder.filePath(QStringLiteral("ffmpeg-%1.gif").arg(tag));
    QElapsedTimer timer;
    timer.start();
    // The rate of 25 matches the 40 ms frames. The frames are split in two because palettegen
    // reads them all before it gives out a palette, while paletteuse needs the same frames again
    // to map them. -y lets a file from an earlier run in the keep folder be overwritten.
    const bool made = run(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-framerate"), QStringLiteral("25"), QStringLiteral("-i"),
                           QDir(work.path()).filePath(QStringLiteral("in-%03d.png")), QStringLiteral("-filter_complex"),
                           QStringLiteral("[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse"), theirs});
    const double ffmpegSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!made) {
        std::printf("  (ffmpeg failed)\n");
        return;
    }
    const qint64 ffmpegBytes = QFileInfo(theirs).size();
    const double ffmpegDb = psnrOf(theirs, frames, work.path());
    line("ffmpeg", ffmpegSeconds, ffmpegBytes, ffmpegDb);

    // A size is never negative, so -1 tells the aims line that there is no squeezed size to
    // compare with.
    qint64 squeezedBytes = -1;
    if (!QStandardPaths::findExecutable(QStringLiteral("gifsicle")).isEmpty()) {
        for (const auto &[name, in] : {std::pair{"ffmpeg + gifsicle -O3", theirs}, std::pair{"ours + gifsicle -O3", ourPath}}) {
            // A new name, such as ffmpeg-40-O3.gif, leaves the input as it was; our plain GIF is
            // decoded again below.
            const QString out = QString(in).replace(QStringLiteral(".gif"), QStringLiteral("-O3.gif"));
            timer.start();
            if (!run(QStringLiteral("gifsicle"), {QStringLiteral("-O3"), in, QStringLiteral("-o"), out}))
                continue;
            const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            const qint64 bytes = QFileInfo(out).size();
            // The bytes aim uses the squeezed ffmpeg file alone; our squeezed file is printed for
            // information.
            if (in == theirs)
                squeezedBytes = bytes;
            line(name, seconds, bytes, psnrOf(out, frames, work.path()));
        }
    }
    const double ourDb = psnrOf(ourPath, frames, work.path());
    // The bytes compared are those of our GIF before gifsicle. With 0.2 s for ours and 0.5 s for
    // ffmpeg the time aim is met, as 0.4 <= 0.5, and the line shows 2.5x.
    std::printf("  aims: PSNR >= ffmpeg's %s; bytes <= ffmpeg + gifsicle -O3 %s; time <= half ffmpeg's %s (%.1fx faster)\n",
                ourDb >= ffmpegDb ? "met" : "MISSED",
                squeezedBytes < 0 ? "(no gifsicle)" : ours.size() <= squeezedBytes ? "met" : "MISSED",
                ourSeconds * 2 <= ffmpegSeconds ? "met" : "MISSED", ffmpegSeconds / ourSeconds);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Comes before the compositions are made, since the long loop's captions ask for a font by
    // name.
    FontSubstitutions::install();
    const QString keep = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    compare("40-frame loop", shortLoop(), keep);
    compare("150-frame loop", longLoop(), keep);
    // Missed aims show in the printed lines alone; the exit code stays 0.
    return 0;
}
