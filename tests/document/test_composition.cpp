// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"

#include <QTest>

using Kind = Composition::ItemKind;
// Lets the enum travel in a QVariant, which is how Qt Test hands column values from a _data slot
// to its test. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Composition::ItemKind)

class TestComposition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin what sets the kinds apart: a notice card differs from a picture only in not
    // being placed, and a caption can turn but be neither deleted nor duplicated.
    void eachKindHasItsCapabilities_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("deletable");
        QTest::addColumn<bool>("duplicable");
        QTest::addColumn<bool>("turns");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("placed");
        QTest::newRow("picture") << Kind::Picture << true << true << true << false << true << true;
        QTest::newRow("notice card") << Kind::NoticeCard << true << true << true << false << true << false;
        QTest::newRow("caption") << Kind::Caption << false << false << true << true << false << false;
    }

    void eachKindHasItsCapabilities()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, deletable);
        QFETCH(bool, duplicable);
        QFETCH(bool, turns);
        QFETCH(bool, text);
        QFETCH(bool, picture);
        QFETCH(bool, placed);
        // The lookup by kind and the item's own can() must agree, so code holding only a kind and
        // code holding an item decide alike.
        const Composition::Capabilities can = Composition::capabilities(kind);
        QCOMPARE(can.deletable, deletable);
        QCOMPARE(can.duplicable, duplicable);
        QCOMPARE(can.turns, turns);
        QCOMPARE(can.text, text);
        QCOMPARE(can.picture, picture);
        QCOMPARE(can.placed, placed);
        Composition::Item item;
        item.kind = kind;
        QCOMPARE(item.can(), can);
        QCOMPARE(item.isPicture(), picture);
    }

    // The rows stand on both sides of each boundary: 9 and 10 are for captions alone, 11 and up
    // for pictures and cards, and lower numbers fit neither.
    void idsFitTheirKinds_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("fits");
        QTest::newRow("caption 9") << Kind::Caption << 9 << true;
        QTest::newRow("caption 10") << Kind::Caption << 10 << true;
        QTest::newRow("caption 11") << Kind::Caption << 11 << false;
        QTest::newRow("caption 8") << Kind::Caption << 8 << false;
        QTest::newRow("picture 9") << Kind::Picture << 9 << false;
        QTest::newRow("picture 10") << Kind::Picture << 10 << false;
        QTest::newRow("picture 11") << Kind::Picture << 11 << true;
        QTest::newRow("picture 4000") << Kind::Picture << 4000 << true;
        QTest::newRow("card 10") << Kind::NoticeCard << 10 << false;
        QTest::newRow("card 11") << Kind::NoticeCard << 11 << true;
        QTest::newRow("picture 3, a handle's") << Kind::Picture << 3 << false;
    }

    void idsFitTheirKinds()
    {
        QFETCH(Kind, kind);
        QFETCH(int, id);
        QFETCH(bool, fits);
        QCOMPARE(Composition::idFitsKind(kind, id), fits);
    }

    // A caption is found by its number, counted from 1, and needs both the right id and the
    // caption kind. The picture holding caption 1's id is therefore passed over, and 0 and 3 give
    // null.
    void captionsAreFoundByNumber()
    {
        Composition composition;
        Composition::Item second;
        second.id = Composition::kSecondCaptionId;
        second.kind = Kind::Caption;
        second.text = QStringLiteral("第二行");
        Composition::Item picture;
        picture.id = Composition::kFirstCaptionId;  // no caption's, but held here by a picture
        composition.items = {picture, second};
        QCOMPARE(composition.caption(1), nullptr);
        // QVERIFY leaves the test on failure, so the pointer is not dereferenced below when it is
        // null.
        QVERIFY(composition.caption(2) != nullptr);
        QCOMPARE(composition.caption(2)->text, QStringLiteral("第二行"));
        QCOMPARE(composition.caption(0), nullptr);
        QCOMPARE(composition.caption(3), nullptr);
        // Writes through the returned pointer and reads back by id, which shows that caption()
        // points into the composition's own items and not at a copy.
        composition.caption(2)->text = QStringLiteral("改了");
        QCOMPARE(composition.item(Composition::kSecondCaptionId)->text, QStringLiteral("改了"));
    }
};

// Generates main(), which runs the slots above. The include after it brings in the code moc makes
// for the class in this source file.
QTEST_MAIN(TestComposition)
#include "test_composition.moc"
