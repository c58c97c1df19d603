// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

// A WebM file (Matroska's subset for the web) of one VP9 video track and
// nothing else, written whole in memory: the EBML header, then one segment
// of its final size with a seek head, the segment's info (millisecond
// timecodes, the duration), the track, clusters of the frames and the cues
// of its key frames. A frame with an alpha picture stores it as
// BlockAdditional 1 of its block, and the track is marked AlphaMode 1: the
// way browsers and Telegram read a VP9 picture's transparency.
//
// Debian's libwebm-dev ships only libwebm's parser headers, not its muxer's,
// so the container is written here; the tests read it back with ffprobe,
// ffmpeg and libwebm's parser.
class WebmWriter
{
public:
    struct Frame
    {
        QByteArray data;   // one VP9 frame (or superframe)
        QByteArray alpha;  // the VP9 frame of its alpha; empty for none
        qint64 timeMs = 0;
        bool key = false;
    };

    // `durationMs` is the whole video's, the last frame's end. Empty when a
    // frame is empty, the times do not rise, or the first frame is no key frame.
    static QByteArray write(QSize size, const QList<Frame> &frames, qint64 durationMs, bool alpha);
};
