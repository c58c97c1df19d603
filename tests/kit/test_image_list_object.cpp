#include "kit/image_list_object.h"

#include <QBuffer>
#include <QtTest>

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class TestImageListObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isPicture");
        QTest::newRow("png") << png(30, 20) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("text named like a picture") << QByteArray("not a picture at all") << false;
        QTest::newRow("cut-off png") << png(30, 20).left(40) << false;
    }

    void addPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isPicture);
        ImageListObject store;
        store.initialise();
        const int number = store.addPicture(bytes);
        if (!isPicture) {
            QCOMPARE(number, -1);
            QCOMPARE(store.pictureCount(), 0);
            return;
        }
        QVERIFY(number >= 0);
        const int handle = store.handle(number);
        QVERIFY(handle >= 0);
        QCOMPARE(store.picture(handle).size(), QSize(30, 20));
    }

    void nothingIsAddedBeforeInitialising()
    {
        ImageListObject store;
        QCOMPARE(store.addPicture(png(4, 4)), -1);
        store.initialise();
        QVERIFY(store.addPicture(png(4, 4)) >= 0);
    }

    void handlesOfUnknownNumbers()
    {
        ImageListObject store;
        store.initialise();
        const int number = store.addPicture(png(4, 4));
        QCOMPARE(store.handle(-1), -1);
        QCOMPARE(store.handle(number + 1), -1);
        QCOMPARE(store.handle(0), -1);
        QVERIFY(store.picture(-1).isNull());
    }

    void releasedPicturesAreGoneAndNumbersNeverReused()
    {
        ImageListObject store;
        store.initialise();
        QList<int> handles;
        for (int i = 0; i < 5; ++i)
            handles.append(store.handle(store.addPicture(png(8, 8))));
        QCOMPARE(store.pictureCount(), 5);
        store.release(handles);
        QCOMPARE(store.pictureCount(), 0);
        for (const int handle : std::as_const(handles)) {
            QVERIFY(store.picture(handle).isNull());
            QCOMPARE(store.handle(handle), -1);
        }
        const int next = store.handle(store.addPicture(png(8, 8)));
        QVERIFY(!handles.contains(next));
        store.release(-1);  // unknown handles are ignored
        QCOMPARE(store.pictureCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestImageListObject)
#include "test_image_list_object.moc"
