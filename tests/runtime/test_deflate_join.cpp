// SPDX-License-Identifier: GPL-3.0-or-later
// Raw deflate streams made apart and joined: the first opened by
// DeflateJoin::openEnd, the next appended, and the whole inflated by zlib, which
// must give every input back in order and stop exactly at the end. The streams
// come from libdeflate at its quickest, default and tightest levels, from inputs
// that make its stored, fixed-code and dynamic-code blocks. Damaged streams are
// refused and left as they were.

#include "runtime/deflate_join.h"
#include "support/test_inflate.h"

#include <QRandomGenerator>
#include <QTest>

#include <libdeflate.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uchar>;

Bytes deflated(const Bytes &input, int level)
{
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(compressor, input.size()));
    out.resize(libdeflate_deflate_compress(compressor, input.data(), input.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// What a raw deflate stream inflates to; nothing when it is broken or bytes follow its end.
std::optional<Bytes> inflated(const Bytes &stream)
{
    return TestInflate::inflateWhole(stream.data(), stream.size(), -MAX_WBITS);
}

Bytes noise(size_t size, quint32 seed)
{
    QRandomGenerator random(seed);
    Bytes bytes(size);
    for (uchar &byte : bytes)
        byte = static_cast<uchar>(random.bounded(256));
    return bytes;
}

// Words from a small vocabulary: packs well, with codes of many lengths.
Bytes text(size_t size, quint32 seed)
{
    static const char *const words[] = {"sticker ", "canvas ", "caption ", "layer ", "pelmora ", "转 ",
                                        "抖动 ",    "\n",      "0123 ",    "zebra ", "q ",       "xylophone "};
    QRandomGenerator random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const char *word = words[random.bounded(int(std::size(words)))];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    bytes.resize(size);
    return bytes;
}

// Long runs of one value, stretches of noise and of text, as a picture's rows give.
Bytes mixed(size_t size, quint32 seed)
{
    QRandomGenerator random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const size_t stretch = static_cast<size_t>(random.bounded(1, 40000));
        const Bytes part = random.bounded(3) == 0 ? noise(stretch, random.generate())
            : random.bounded(2) == 0              ? Bytes(stretch, static_cast<uchar>(random.bounded(256)))
                                                  : text(stretch, random.generate());
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.resize(size);
    return bytes;
}

Bytes joined(const std::vector<Bytes> &inputs, int level)
{
    Bytes stream;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Bytes part = deflated(inputs[i], level);
        if (i + 1 < inputs.size() && !DeflateJoin::openEnd(part))
            return {};
        stream.insert(stream.end(), part.begin(), part.end());
    }
    return stream;
}

Bytes concatenated(const std::vector<Bytes> &inputs)
{
    Bytes all;
    for (const Bytes &input : inputs)
        all.insert(all.end(), input.begin(), input.end());
    return all;
}

}  // namespace

Q_DECLARE_METATYPE(Bytes)

class TestDeflateJoin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void joinedStreamsInflateAsOne_data()
    {
        QTest::addColumn<Bytes>("input");
        QTest::addColumn<int>("level");
        const struct
        {
            const char *name;
            Bytes input;
        } inputs[] = {
            {"empty", {}},
            {"one byte", {'p'}},
            {"a short text", text(60, 1)},
            {"noise, stored", noise(100000, 2)},
            {"text, several blocks", text(300000, 3)},
            {"runs, noise and text", mixed(1 << 20, 4)},
        };
        for (const auto &input : inputs) {
            for (const int level : {1, 6, 12})
                QTest::addRow("%s, level %d", input.name, level) << input.input << level;
        }
    }

    void joinedStreamsInflateAsOne()
    {
        QFETCH(Bytes, input);
        QFETCH(int, level);
        const std::vector<Bytes> inputs = {input, text(5000, 9), input, mixed(70000, 10)};
        const Bytes stream = joined(inputs, level);
        QVERIFY(!stream.empty());
        const std::optional<Bytes> back = inflated(stream);
        QVERIFY2(back.has_value(), "the joined stream does not inflate whole");
        QVERIFY(*back == concatenated(inputs));
    }

    // Streams of every length up to a few hundred bytes end their last block at
    // every bit of a byte: the empty stored block fits in the last byte or needs
    // one of its own.
    void everyEndingIsJoined()
    {
        int fitted = 0;
        int ownByte = 0;
        for (quint32 size = 1; size <= 300; ++size) {
            const Bytes first = size % 3 == 0 ? text(size, size) : mixed(size, size);
            const Bytes second = text(size * 7 % 500 + 1, size + 1000);
            Bytes stream = deflated(first, 6);
            const size_t before = stream.size();
            QVERIFY(DeflateJoin::openEnd(stream));
            (stream.size() - before == 4 ? fitted : ownByte) += 1;
            const Bytes rest = deflated(second, 6);
            stream.insert(stream.end(), rest.begin(), rest.end());
            const std::optional<Bytes> back = inflated(stream);
            QVERIFY2(back.has_value(), qPrintable(QStringLiteral("size %1").arg(size)));
            QVERIFY(*back == concatenated({first, second}));
        }
        QVERIFY(fitted > 0);
        QVERIFY(ownByte > 0);
    }

    void damagedStreamsAreRefusedUnchanged_data()
    {
        QTest::addColumn<Bytes>("stream");
        const Bytes whole = deflated(text(20000, 5), 6);
        QTest::newRow("nothing") << Bytes{};
        QTest::newRow("cut short") << Bytes(whole.begin(), whole.end() - 1);
        Bytes trailing = whole;
        trailing.push_back(0);
        QTest::newRow("a byte after the end") << trailing;
        QTest::newRow("reserved block type") << Bytes{0x07, 0x00};
        QTest::newRow("stored length against its complement") << Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 'a', 'b'};
        QTest::newRow("no last block") << Bytes{0x00, 0x00, 0x00, 0xFF, 0xFF};
        QTest::newRow("stored block past the end") << Bytes{0x01, 0x10, 0x00, 0xEF, 0xFF, 'a', 'b'};
        for (quint32 seed = 1; seed <= 5; ++seed)
            QTest::addRow("noise %u", seed) << noise(1000, seed);
    }

    void damagedStreamsAreRefusedUnchanged()
    {
        QFETCH(Bytes, stream);
        Bytes tried = stream;
        QVERIFY(!DeflateJoin::openEnd(tried));
        QVERIFY(tried == stream);
    }
};

QTEST_MAIN(TestDeflateJoin)
#include "test_deflate_join.moc"
