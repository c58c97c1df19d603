// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/webm_writer.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Element ids, the numbers Matroska and WebM give their elements.
enum Id : quint32 {
    Ebml = 0x1A45DFA3,
    EbmlVersion = 0x4286,
    EbmlReadVersion = 0x42F7,
    EbmlMaxIdLength = 0x42F2,
    EbmlMaxSizeLength = 0x42F3,
    DocType = 0x4282,
    DocTypeVersion = 0x4287,
    DocTypeReadVersion = 0x4285,
    Segment = 0x18538067,
    SeekHead = 0x114D9B74,
    Seek = 0x4DBB,
    SeekId = 0x53AB,
    SeekPosition = 0x53AC,
    Info = 0x1549A966,
    TimecodeScale = 0x2AD7B1,
    Duration = 0x4489,
    MuxingApp = 0x4D80,
    WritingApp = 0x5741,
    Tracks = 0x1654AE6B,
    TrackEntry = 0xAE,
    TrackNumber = 0xD7,
    TrackUid = 0x73C5,
    TrackType = 0x83,
    FlagLacing = 0x9C,
    CodecId = 0x86,
    DefaultDuration = 0x23E383,
    MaxBlockAdditionId = 0x55EE,
    Video = 0xE0,
    PixelWidth = 0xB0,
    PixelHeight = 0xBA,
    AlphaMode = 0x53C0,
    Cluster = 0x1F43B675,
    Timecode = 0xE7,
    SimpleBlock = 0xA3,
    BlockGroup = 0xA0,
    Block = 0xA1,
    ReferenceBlock = 0xFB,
    BlockAdditions = 0x75A1,
    BlockMore = 0xA6,
    BlockAddId = 0xEE,
    BlockAdditional = 0xA5,
    Cues = 0x1C53BB6B,
    CuePoint = 0xBB,
    CueTime = 0xB3,
    CueTrackPositions = 0xB7,
    CueTrack = 0xF7,
    CueClusterPosition = 0xF1,
};

// A cluster's blocks give their time as 16 signed bits against the cluster's.
constexpr qint64 kClusterSpanMs = 30000;

// The ids already contain their EBML length marker, so they are written as they stand, high byte
// first, without the marking that appendSize does: 0x4286 goes out as the two bytes 42 86.
void appendId(QByteArray &out, quint32 id)
{
    int bytes = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    while (bytes-- > 0)
        out.append(char((id >> (8 * bytes)) & 0xFF));
}

// An element's size as EBML's variable-length number, in as few bytes as it takes.
void appendSize(QByteArray &out, quint64 size)
{
    // Each byte of length gives seven bits of value. The pattern with all value bits set is
    // reserved for an unknown size, hence the - 1: 126 fits one byte (FE), but 127 moves to two
    // (40 7F).
    int length = 1;
    while (length < 8 && size >= (quint64(1) << (7 * length)) - 1)
        ++length;
    // The marker bit sits just above the value bits; its position tells a reader how many bytes
    // the size takes.
    const quint64 marked = size | (quint64(1) << (7 * length));
    for (int i = length - 1; i >= 0; --i)
        out.append(char((marked >> (8 * i)) & 0xFF));
}

// The size stands before the body, so a body must be complete before it is wrapped. This is why
// nested elements are built from the inside out throughout this file.
void appendElement(QByteArray &out, quint32 id, const QByteArray &body)
{
    appendId(out, id);
    appendSize(out, quint64(body.size()));
    out.append(body);
}

// Big-endian, in the fewest bytes that hold the value, but at least one, so zero is a single 00
// byte. A width pads with leading zeros up to that many bytes and does not cut a larger value.
QByteArray unsignedBody(quint64 value, int width = 0)
{
    int length = 1;
    while (length < 8 && (value >> (8 * length)) != 0)
        ++length;
    length = std::max(length, width);
    QByteArray body;
    for (int i = length - 1; i >= 0; --i)
        body.append(char((value >> (8 * i)) & 0xFF));
    return body;
}

void appendUnsigned(QByteArray &out, quint32 id, quint64 value, int width = 0)
{
    appendElement(out, id, unsignedBody(value, width));
}

void appendSigned(QByteArray &out, quint32 id, qint64 value)
{
    // Finds the shortest two's complement form that keeps the sign: -33 fits one byte (DF), while
    // -200 is below -128 and takes two (FF 38). The length test comes first, so the shift stays
    // below 63 bits.
    int length = 1;
    while (length < 8 && (value < -(qint64(1) << (8 * length - 1)) || value >= (qint64(1) << (8 * length - 1))))
        ++length;
    QByteArray body;
    for (int i = length - 1; i >= 0; --i)
        body.append(char((quint64(value) >> (8 * i)) & 0xFF));
    appendElement(out, id, body);
}

void appendDouble(QByteArray &out, quint32 id, double value)
{
    // The bits of the double are written as an eight-byte big-endian number. The fixed width
    // matters, because an EBML float has 4 or 8 bytes and dropped leading zeros would change its
    // meaning.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendUnsigned(out, id, bits, 8);
}

// A block's head: track 1, the time against its cluster's, the flags.
QByteArray blockBody(const QByteArray &data, qint64 relativeMs, uchar flags)
{
    QByteArray body;
    // The track number is itself a variable-length number, so 1 is written as 0x81. The time after
    // it is a big-endian signed 16-bit value: 300 ms gives 01 2C.
    body.append(char(0x81));
    body.append(char((relativeMs >> 8) & 0xFF));
    body.append(char(relativeMs & 0xFF));
    body.append(char(flags));
    body.append(data);
    return body;
}

}  // namespace

// Builds the whole file in memory: the parts of the segment are made first, then their places are
// worked out from their sizes, and last the seek head and cues that point at them. Returns empty
// bytes when the frames or the size cannot be used.
QByteArray WebmWriter::write(QSize size, const QList<Frame> &frames, qint64 durationMs, bool alpha)
{
    if (frames.isEmpty() || size.isEmpty() || !frames.first().key)
        return {};
    // Times must rise strictly from zero or later, and with alpha every frame needs its alpha
    // data. The cluster times, the backward references and the average frame duration below rely
    // on this order.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const Frame &frame = frames.at(i);
        if (frame.data.isEmpty() || (alpha && frame.alpha.isEmpty()) || frame.timeMs < 0
            || (i > 0 && frame.timeMs <= frames.at(i - 1).timeMs))
            return {};
    }
    // The duration reaches at least one millisecond past the last frame's start, so that frame
    // lies inside it.
    durationMs = std::max(durationMs, frames.back().timeMs + 1);

    QByteArray header;
    {
        QByteArray body;
        appendUnsigned(body, EbmlVersion, 1);
        appendUnsigned(body, EbmlReadVersion, 1);
        appendUnsigned(body, EbmlMaxIdLength, 4);
        appendUnsigned(body, EbmlMaxSizeLength, 8);
        appendElement(body, DocType, "webm");
        appendUnsigned(body, DocTypeVersion, 4);
        appendUnsigned(body, DocTypeReadVersion, 2);
        appendElement(header, Ebml, body);
    }

    QByteArray info;
    {
        QByteArray body;
        appendUnsigned(body, TimecodeScale, 1000000);  // a millisecond
        appendDouble(body, Duration, double(durationMs));
        appendElement(body, MuxingApp, "pelmora");
        appendElement(body, WritingApp, "pelmora");
        appendElement(info, Info, body);
    }

    QByteArray tracks;
    {
        QByteArray video;
        appendUnsigned(video, PixelWidth, quint64(size.width()));
        appendUnsigned(video, PixelHeight, quint64(size.height()));
        if (alpha)
            appendUnsigned(video, AlphaMode, 1);
        QByteArray entry;
        appendUnsigned(entry, TrackNumber, 1);
        appendUnsigned(entry, TrackUid, 1);
        appendUnsigned(entry, TrackType, 1);  // video
        appendUnsigned(entry, FlagLacing, 0);
        appendElement(entry, CodecId, "V_VP9");
        if (frames.size() > 1) {
            // The average gap between frames, rounded down to whole milliseconds and then given in
            // nanoseconds: frames at 0, 33 and 67 ms give 33, written as 33000000. At least two
            // frames are needed, or the division would be by zero.
            const qint64 each = (frames.back().timeMs - frames.first().timeMs) / (frames.size() - 1);
            appendUnsigned(entry, DefaultDuration, quint64(std::max<qint64>(1, each)) * 1000000);
        }
        if (alpha)
            appendUnsigned(entry, MaxBlockAdditionId, 1);
        appendElement(entry, Video, video);
        QByteArray body;
        appendElement(body, TrackEntry, entry);
        appendElement(tracks, Tracks, body);
    }

    // Clusters, each starting at a key frame or when the last one's span is used up.
    QByteArray clusters;
    struct Cue
    {
        qint64 timeMs;
        qint64 at;  // the cluster's place among the clusters
    };
    QList<Cue> cues;
    {
        QByteArray cluster;
        qint64 clusterMs = 0;
        const auto close = [&] {
            if (!cluster.isEmpty())
                appendElement(clusters, Cluster, cluster);
            cluster.clear();
        };
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const Frame &frame = frames.at(i);
            // A frame 30000 ms or more after the cluster's start opens a new one, so relative
            // times stay at 29999 or less and fit the signed 16 bits of a block. The first frame
            // enters through the empty cluster.
            if (cluster.isEmpty() || frame.key || frame.timeMs - clusterMs >= kClusterSpanMs) {
                // The previous cluster has to be appended before the cue is taken: only then is
                // clusters.size() the place where the new cluster will begin. A cluster opened by
                // the span alone gets no cue, as its first frame is not a key frame.
                close();
                clusterMs = frame.timeMs;
                appendUnsigned(cluster, Timecode, quint64(clusterMs));
                if (frame.key)
                    cues.append({frame.timeMs, clusters.size()});
            }
            const qint64 relative = frame.timeMs - clusterMs;
            if (!alpha) {
                // A simple block carries its key frame mark in the top bit of its flags. The block
                // of a group has no such bit, so the alpha path below shows it by the reference
                // instead.
                appendElement(cluster, SimpleBlock, blockBody(frame.data, relative, frame.key ? 0x80 : 0x00));
                continue;
            }
            QByteArray group;
            appendElement(group, Block, blockBody(frame.data, relative, 0x00));
            // A block without a reference is a key frame.
            if (!frame.key)
                appendSigned(group, ReferenceBlock, frames.at(i - 1).timeMs - frame.timeMs);
            // The alpha data travels beside the colour data in the same group, as block addition
            // 1, which matches the MaxBlockAdditionId and AlphaMode declared in the track.
            QByteArray more;
            appendUnsigned(more, BlockAddId, 1);
            appendElement(more, BlockAdditional, frame.alpha);
            QByteArray additions;
            appendElement(additions, BlockMore, more);
            appendElement(group, BlockAdditions, additions);
            appendElement(cluster, BlockGroup, group);
        }
        close();
    }

    // The seek head has a fixed size (its positions take eight bytes each),
    // so the places after it are known before it is written.
    const auto seekHead = [](qint64 infoAt, qint64 tracksAt, qint64 cuesAt) {
        QByteArray body;
        const auto seek = [&body](quint32 id, qint64 at) {
            QByteArray entry;
            QByteArray idBytes;
            appendId(idBytes, id);
            appendElement(entry, SeekId, idBytes);
            appendUnsigned(entry, SeekPosition, quint64(at), 8);
            appendElement(body, Seek, entry);
        };
        seek(Info, infoAt);
        seek(Tracks, tracksAt);
        seek(Cues, cuesAt);
        QByteArray head;
        appendElement(head, SeekHead, body);
        return head;
    };
    // A trial run with zero positions gives the size of the seek head. Positions count from the
    // start of the segment's body, so the info begins right after the seek head and the other
    // parts follow in the order they are appended below.
    const qint64 headSize = seekHead(0, 0, 0).size();
    const qint64 infoAt = headSize;
    const qint64 tracksAt = infoAt + info.size();
    const qint64 clustersAt = tracksAt + tracks.size();
    const qint64 cuesAt = clustersAt + clusters.size();
    QByteArray cueElement;
    {
        QByteArray body;
        for (const Cue &cue : cues) {
            QByteArray positions;
            appendUnsigned(positions, CueTrack, 1);
            // cue.at counts from the first cluster, so clustersAt turns it into a place within the
            // segment. The cues come last, so their own varying length moves none of the places
            // they name.
            appendUnsigned(positions, CueClusterPosition, quint64(clustersAt + cue.at));
            QByteArray point;
            appendUnsigned(point, CueTime, quint64(cue.timeMs));
            appendElement(point, CueTrackPositions, positions);
            appendElement(body, CuePoint, point);
        }
        appendElement(cueElement, Cues, body);
    }

    QByteArray segment = seekHead(infoAt, tracksAt, cuesAt);
    segment.append(info).append(tracks).append(clusters).append(cueElement);
    QByteArray out = header;
    appendElement(out, Segment, segment);
    return out;
}
