// SPDX-License-Identifier: GPL-3.0-or-later
// The WebM container, read back by libwebm's own parser.
#include "runtime/webm_writer.h"

#include <QtTest>

#include <webm/buffer_reader.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>

#include <vector>

namespace {

using Frame = WebmWriter::Frame;

// What libwebm's parser found.
struct Found : webm::Callback
{
    // Stays -1 if no Info element is parsed, so a missing header cannot pass for a real duration.
    double durationMs = -1;
    quint64 scale = 0;
    std::string codec;
    quint64 width = 0;
    quint64 height = 0;
    quint64 alphaMode = 0;
    struct Block
    {
        // Absolute time: the cluster's time plus the block's own offset.
        qint64 timeMs = 0;
        bool key = false;
        QByteArray data;
        QByteArray alpha;
    };
    QList<Block> blocks;
    // Time of the cluster being read. Block times are stored relative to it, so OnClusterBegin
    // must have set it before a block is recorded.
    qint64 clusterMs = 0;
    int cues = 0;

    webm::Status OnInfo(const webm::ElementMetadata &, const webm::Info &info) override
    {
        durationMs = info.duration.value();
        scale = info.timecode_scale.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata &, const webm::TrackEntry &entry) override
    {
        codec = entry.codec_id.value();
        width = entry.video.value().pixel_width.value();
        height = entry.video.value().pixel_height.value();
        alphaMode = entry.video.value().alpha_mode.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata &, const webm::Cluster &cluster,
                                webm::Action *action) override
    {
        clusterMs = qint64(cluster.timecode.value());
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata &, const webm::SimpleBlock &block,
                                    webm::Action *action) override
    {
        // A block's time is a signed 16-bit offset from its cluster, so it reaches 32767 at most.
        // The sum gives back the time handed to the writer. The frame's bytes follow in OnFrame.
        blocks.append({clusterMs + block.timecode, block.is_key_frame, {}, {}});
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata &, const webm::Block &block, webm::Action *action) override
    {
        // A block inside a group carries no key flag of its own, so false only holds the place
        // until OnBlockGroupEnd decides.
        blocks.append({clusterMs + block.timecode, false, {}, {}});
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata &, const webm::BlockGroup &group) override
    {
        // The group ends after its block has been parsed, so the last entry is the one these
        // details belong to.
        Block &block = blocks.back();
        // A block that refers to no other block can be decoded alone, which is what makes it a key
        // frame.
        block.key = group.references.empty();
        for (const auto &more : group.additions.value().block_mores) {
            // In WebM, addition 1 holds the alpha plane's frame. A group without additions leaves
            // alpha empty.
            if (more.value().id.value() == 1) {
                const std::vector<std::uint8_t> &bytes = more.value().data.value();
                block.alpha = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
            }
        }
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnFrame(const webm::FrameMetadata &, webm::Reader *reader, std::uint64_t *remaining) override
    {
        // A read may deliver less than was asked for. What came is appended and taken off the
        // remainder, so a further call carries on with the same frame.
        std::vector<std::uint8_t> bytes(*remaining);
        std::uint64_t read = 0;
        const webm::Status status = reader->Read(*remaining, bytes.data(), &read);
        blocks.back().data.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(read));
        *remaining -= read;
        return status;
    }
    webm::Status OnCuePoint(const webm::ElementMetadata &, const webm::CuePoint &) override
    {
        ++cues;
        return webm::Status(webm::Status::kOkCompleted);
    }
};

// Feed drives the callbacks in Found as it walks the file. Only a completed parse counts as
// success, so a file that ends too early fails here.
bool parse(const QByteArray &file, Found &found)
{
    webm::BufferReader reader(std::vector<std::uint8_t>(file.cbegin(), file.cend()));
    webm::WebmParser parser;
    return parser.Feed(&found, &reader).completed_ok();
}

// Filler frames, not real VP9. Length and letter change from frame to frame, so swapped or cut
// payloads show up. Times are whole milliseconds rounded down (0, 33, 66, 100, ...), and only the
// first frame is a key frame.
QList<Frame> frames(int count, bool alpha)
{
    QList<Frame> made;
    for (int i = 0; i < count; ++i)
        made.append({QByteArray(40 + i, char('a' + i % 26)),
                     alpha ? QByteArray(10 + i, char('A' + i % 26)) : QByteArray(), qint64(i) * 1000 / 30, i == 0});
    return made;
}

}  // namespace

class TestWebmWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the function of the same name without _data once for each row.
    void theParserReadsWhatWasWritten_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("one frame") << 1 << false;
        QTest::newRow("3 s at 30, alpha") << 90 << true;
        QTest::newRow("3 s at 30") << 90 << false;
        // Longer than one cluster's span of 16-bit times.
        QTest::newRow("40 s, alpha") << 1200 << true;
    }
    void theParserReadsWhatWasWritten()
    {
        QFETCH(int, count);
        QFETCH(bool, alpha);
        QList<Frame> given = frames(count, alpha);
        // The last frame is given 33 ms of its own: 90 frames end at 2966 + 33 = 2999 ms. With
        // 1200 frames the last time is 39966, too far for one cluster's offsets.
        const qint64 duration = given.back().timeMs + 33;
        const QByteArray file = WebmWriter::write(QSize(512, 384), given, duration, alpha);
        QVERIFY(!file.isEmpty());
        Found found;
        QVERIFY(parse(file, found));
        // Nanoseconds per tick: at 1000000 one tick is one millisecond, so times and duration
        // compare without conversion.
        QCOMPARE(found.scale, quint64(1000000));
        QCOMPARE(found.durationMs, double(duration));
        QCOMPARE(found.codec, std::string("V_VP9"));
        QCOMPARE(found.width, quint64(512));
        QCOMPARE(found.height, quint64(384));
        QCOMPARE(found.alphaMode, quint64(alpha ? 1 : 0));
        // Checked before the loop, which indexes both lists by the same i.
        QCOMPARE(found.blocks.size(), given.size());
        for (qsizetype i = 0; i < given.size(); ++i) {
            QCOMPARE(found.blocks.at(i).timeMs, given.at(i).timeMs);
            QCOMPARE(found.blocks.at(i).key, given.at(i).key);
            QCOMPARE(found.blocks.at(i).data, given.at(i).data);
            QCOMPARE(found.blocks.at(i).alpha, given.at(i).alpha);
        }
        // The given frames hold one key frame, the first, and one cue point is expected whatever
        // the length.
        QCOMPARE(found.cues, 1);
    }

    void whatCannotBeAVideoIsRefused_data()
    {
        // The number selects the case in the switch below, so rows and cases must be kept in step.
        QTest::addColumn<int>("fault");
        QTest::newRow("no frames") << 0;
        QTest::newRow("first not a key frame") << 1;
        QTest::newRow("times that do not rise") << 2;
        QTest::newRow("an empty frame") << 3;
        QTest::newRow("a frame without its alpha") << 4;
    }
    void whatCannotBeAVideoIsRefused()
    {
        QFETCH(int, fault);
        // Five valid frames with alpha. Each case spoils one property, so a refusal can only come
        // from that.
        QList<Frame> given = frames(5, true);
        switch (fault) {
        case 0:
            given.clear();
            break;
        case 1:
            given[0].key = false;
            break;
        case 2:
            // Frames 2 and 3 both get 66 ms: equal times must be refused, not just falling ones.
            given[3].timeMs = given[2].timeMs;
            break;
        case 3:
            given[2].data.clear();
            break;
        case 4:
            given[4].alpha.clear();
            break;
        }
        // An empty result is the refusal. The duration of 200 lies past the last frame's 133 ms,
        // so it gives no other reason to refuse.
        QVERIFY(WebmWriter::write(QSize(64, 64), given, 200, true).isEmpty());
        // The same frames without the fault make a file.
        QVERIFY(!WebmWriter::write(QSize(64, 64), frames(5, true), 200, true).isEmpty());
    }
};

QTEST_MAIN(TestWebmWriter)
#include "test_webm_writer.moc"
