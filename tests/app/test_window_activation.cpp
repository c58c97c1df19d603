// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_activation.h"

#include <QTest>

// What the program sends for a later start's launch on X11: the launch time
// taken from the startup id, and the startup-notification message in pieces.
class TestWindowActivation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchTime_data()
    {
        QTest::addColumn<QString>("startupId");
        // The column is wider than the 32-bit result, so -1 lies outside the possible times and
        // can stand for "none".
        QTest::addColumn<qint64>("time");  // -1: none
        QTest::newRow("launcher id") << QStringLiteral("kde-launcher-1234-host-pelmora-0_TIME98765") << qint64(98765);
        QTest::newRow("largest time") << QStringLiteral("x_TIME4294967295") << qint64(4294967295LL);
        // One more than the largest 32-bit value, 4294967295. It has to be refused, since cutting
        // it to 32 bits would turn it into the valid-looking time 0.
        QTest::newRow("past 32 bits") << QStringLiteral("x_TIME4294967296") << qint64(-1);
        QTest::newRow("no time") << QStringLiteral("gnome-shell-1234-host-pelmora-5") << qint64(-1);
        QTest::newRow("time not at the end") << QStringLiteral("a_TIME12_more") << qint64(-1);
        QTest::newRow("time without digits") << QStringLiteral("a_TIME") << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }
    void launchTime()
    {
        QFETCH(QString, startupId);
        QFETCH(qint64, time);
        const std::optional<quint32> found = WindowActivation::launchTime(startupId);
        QCOMPARE(found.has_value(), time >= 0);
        if (found)
            QCOMPARE(qint64(*found), time);
    }

    void removeMessage_data()
    {
        QTest::addColumn<QString>("startupId");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QStringLiteral("dock-7_TIME5") << QByteArray("remove: ID=dock-7_TIME5");
        // Space, quote and backslash each get a backslash in front, so the five characters a,
        // space, b, quote, c and the rest stay one value after "ID=".
        QTest::newRow("space, quote, backslash")
            << QStringLiteral("a b\"c\\d") << QByteArray("remove: ID=a\\ b\\\"c\\\\d");
        QTest::newRow("not ascii") << QStringLiteral("启动-1") << QByteArray("remove: ID=") + QStringLiteral("启动-1").toUtf8();
    }
    void removeMessage()
    {
        QFETCH(QString, startupId);
        QFETCH(QByteArray, message);
        QCOMPARE(WindowActivation::removeMessage(startupId), message);
    }

    void messagePieces_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pieces");
        QTest::newRow("short") << 5 << 1;
        // The message is sent with a closing zero byte: 19 + 1 fills one piece of 20, while 20 + 1
        // = 21 needs a second.
        QTest::newRow("nineteen: the end byte fills the piece") << 19 << 1;
        QTest::newRow("twenty: the end byte needs another") << 20 << 2;
        // 61 + 1 = 62 bytes, more than three pieces hold (60), so there are four, 80 bytes in all.
        QTest::newRow("long") << 61 << 4;
    }
    void messagePieces()
    {
        QFETCH(int, length);
        QFETCH(int, pieces);
        QByteArray message;
        for (int i = 0; i < length; ++i)
            message.append(char('a' + i % 26));
        const QList<QByteArray> split = WindowActivation::messagePieces(message);
        QCOMPARE(split.size(), pieces);
        QByteArray joined;
        for (const QByteArray &piece : split) {
            // The last piece is full length too. What the message does not fill has to be zeros,
            // which the final comparison checks; for length 5 that is 15 of them.
            QCOMPARE(piece.size(), 20);
            joined += piece;
        }
        QCOMPARE(joined.left(length), message);
        QCOMPARE(joined.mid(length), QByteArray(joined.size() - length, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestWindowActivation)
#include "test_window_activation.moc"
