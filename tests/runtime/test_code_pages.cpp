// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/code_pages.h"

#include <QTest>

using namespace CodePages;

// Expected values are written out as bytes, so the tests pin down byte order and terminators as
// well as the characters. UTF-16 is stored low byte first throughout.
class TestCodePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ansiToUtf16_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("dropTerminator");
        QTest::addColumn<QByteArray>("expected");

        // Two characters and a zero unit, two bytes each, make 6 bytes; dropping the terminator
        // leaves 4.
        QTest::newRow("ab") << QByteArray("ab") << false << QByteArray("a\0b\0\0\0", 6);
        QTest::newRow("ab without terminator") << QByteArray("ab") << true << QByteArray("a\0b\0", 4);
        // Empty text gives no bytes at all, not even a terminator, whichever way the flag is set.
        // toUtf16 differs here: it returns the two zero bytes.
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
        QTest::newRow("empty without terminator") << QByteArray() << true << QByteArray();
        // The explicit length of 3 carries the b past the zero byte into the call, where it must
        // be ignored.
        QTest::newRow("stops at the first zero") << QByteArray("a\0b", 3) << false << QByteArray("a\0\0\0", 4);
        // The GBK pair C4 E3 is U+4F60, stored as 60 4F.
        QTest::newRow("chinese") << QByteArray("\xc4\xe3") << false << QByteArray("\x60\x4f\0\0", 4);
        QTest::newRow("0x80 is the euro sign") << QByteArray("\x80") << true << QByteArray("\xac\x20", 2);
    }

    void ansiToUtf16()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, dropTerminator);
        QFETCH(QByteArray, expected);
        // The slot's own name hides the function brought in by the using directive, so the call
        // has to be qualified.
        QCOMPARE(CodePages::ansiToUtf16(text, dropTerminator), expected);
    }

    void utf16ToAnsi_data()
    {
        QTest::addColumn<QByteArray>("utf16");
        QTest::addColumn<QByteArray>("expected");

        // Five bytes are two whole units and a stray half, which is dropped.
        QTest::newRow("odd byte ignored") << QByteArray("a\0b\0c", 5) << QByteArray("ab");
        QTest::newRow("with terminator") << QByteArray("a\0b\0\0\0", 6) << QByteArray("ab");
        QTest::newRow("ends at first zero") << QByteArray("a\0\0\0b\0", 6) << QByteArray("a");
        QTest::newRow("chinese") << QByteArray("\x60\x4f\x7d\x59", 4) << QByteArray("\xc4\xe3\xba\xc3");
        QTest::newRow("euro") << QByteArray("\xac\x20", 2) << QByteArray("\x80");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // One byte is less than a unit, so nothing comes out.
        QTest::newRow("single byte") << QByteArray("a") << QByteArray();
    }

    void utf16ToAnsi()
    {
        QFETCH(QByteArray, utf16);
        QFETCH(QByteArray, expected);
        QCOMPARE(CodePages::utf16ToAnsi(utf16), expected);
    }

    void utf8ToAnsi_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("ascii unchanged") << QByteArray("Quilbo1.0 plain") << QByteArray("Quilbo1.0 plain");
        // Five characters, the full-width comma among them, become two GBK bytes each.
        QTest::newRow("chinese") << QString::fromUtf8("你好，世界").toUtf8()
                                 << QByteArray("\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7");
        QTest::newRow("euro") << QByteArray("\xe2\x82\xac") << QByteArray("\x80");
        QTest::newRow("stops at zero") << QByteArray("ab\0cd", 5) << QByteArray("ab");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void utf8ToAnsi()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, expected);
        QCOMPARE(CodePages::utf8ToAnsi(utf8), expected);
    }

    void toAndFromUtf16WithOtherCodePages()
    {
        // toUtf16 keeps the terminator, also for empty text.
        QCOMPARE(toUtf16(QByteArray()), QByteArray("\0\0", 2));
        QCOMPARE(toUtf16(QByteArray("\xc4\xe3"), kCodePage936), QByteArray("\x60\x4f\0\0", 4));
        // The zero unit ends the text and is not carried over, so three UTF-8 bytes remain.
        QCOMPARE(fromUtf16(QByteArray("\x60\x4f\0\0", 4), kCodePageUtf8), QByteArray("\xe4\xbd\xa0"));
        // The system code page here is 936.
        QCOMPARE(fromUtf16(QByteArray("\x60\x4f\0\0", 4)), QByteArray("\xc4\xe3"));
    }

    void roundTripThroughGbk()
    {
        // Mixes one-byte ASCII, two-byte Chinese and the euro sign, which is the single byte 0x80
        // here.
        const QString text = QStringLiteral("亲~ 已经保存好啦~ €");
        QCOMPARE(fromGbk(toGbk(text)), text);
        QCOMPARE(CodePages::utf16ToAnsi(CodePages::ansiToUtf16(toGbk(text))), toGbk(text));
    }
};

QTEST_GUILESS_MAIN(TestCodePages)
#include "test_code_pages.moc"
