// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition.h"
#include "document/item_shape.h"
#include "document/renderer.h"
#include "document/template_slot.h"

#include "../support/test_pictures.h"

#include <QPainter>
#include <QTest>

namespace {

// Three upright bands of red, green and blue, side by side (or stacked when `stacked`).
QImage bands(int width, int height, bool stacked = false)
{
    // A new QImage holds whatever was in memory, so the three fills together must reach every
    // pixel. The extra 1 on each band covers what the division by 3 drops, and the next band
    // paints over the overlap. At width 300 red fills 0 to 100, green then starts at 100 and blue
    // at 200.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        if (stacked)
            painter.fillRect(QRect(0, i * height / 3, width, height / 3 + 1), colours[i]);
        else
            painter.fillRect(QRect(i * width / 3, 0, width / 3 + 1, height), colours[i]);
    }
    return image;
}

// A canvas with one placed picture (the slot) and the two captions.
Composition slotted(QSize box, int zoom = 1000, TemplateSlot::Crop crop = TemplateSlot::Crop::None)
{
    Composition composition;
    Composition::Item item;
    item.id = Composition::kFirstPlacementId;
    // The placeholder is a plain gray PNG of exactly the box's size. Gray is none of the colours
    // the tests look for, so a slot left unfilled cannot pass for a filled one.
    item.bytes = TestPictures::filledPng(box.width(), box.height(), Qt::gray);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = 100;
    item.top = 60;
    item.layer = 1;
    item.zoomH = zoom;
    item.zoomV = zoom;
    // The turn, the flip and the motion are there so that a fill which resets them is noticed. A
    // test that samples a corner of the box has to clear them first.
    item.angle = 30;
    item.flipH = true;
    item.motion = Composition::Motion{Composition::Motion::Kind::Spin, 1000};
    item.slot = TemplateSlot{QStringLiteral("头像"), QString(), crop};
    // Both captions get the same word and layer 2, above the picture's layer 1. Neither has a
    // slot, so a test that wants a text slot has to add one itself.
    for (const int id : {Composition::kFirstCaptionId, Composition::kSecondCaptionId}) {
        Composition::Item caption;
        caption.id = id;
        caption.kind = Composition::ItemKind::Caption;
        caption.text = QStringLiteral("字");
        caption.font = QFont(QStringLiteral("黑体"));
        caption.font.setPixelSize(21);
        caption.top = id == Composition::kFirstCaptionId ? 300 : 340;
        caption.layer = 2;
        composition.items.append(caption);
    }
    // The picture goes to the front although it was built first, and the tests rely on the
    // resulting order: index 0 is the picture, 1 the first caption, 2 the second.
    composition.items.prepend(item);
    return composition;
}

}  // namespace

// Tests the filling of picture slots, the checking of slot names, the lookup of slots by key and
// the fitting of words. Each test builds its own composition with slotted(), so none depends on
// another having run. Qt Test pairs a slot with the one of the same name ending in _data and runs
// it once per row.
class TestTemplateSlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The picture covers the slot's box (cover, not contain: what reaches past
    // it is cut evenly), and the item keeps its place, layer, turn, flip,
    // motion and drawn size.
    void aPictureCoversTheSlotKeepingItsTransform_data()
    {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QImage>("given");
        QTest::addColumn<QColor>("centre");
        // True where the file given must be stored byte for byte, which is expected only when
        // picture and box have the same shape and nothing is cut off.
        QTest::addColumn<bool>("bytesKept");
        QTest::newRow("square into square") << QSize(120, 120) << 1000 << bands(300, 300) << QColor(Qt::green) << true;
        // Of 600x200 a square box can use only a 200x200 piece. Cut evenly it begins at x = 200,
        // just where the green band does, so red and blue are both lost.
        QTest::newRow("wide into square: the middle third")
            << QSize(120, 120) << 1000 << bands(600, 200) << QColor(Qt::green) << false;
        // The box is 2:1, so of the 90x300 picture 90x45 remains. Those 45 rows around the middle
        // lie well inside the green band, which runs from row 100 to 199.
        QTest::newRow("tall into wide") << QSize(160, 80) << 1500 << bands(90, 300, true) << QColor(Qt::green) << false;
        QTest::newRow("smaller than the box: zoomed, not enlarged")
            << QSize(200, 200) << 1000 << bands(60, 60) << QColor(Qt::green) << true;
    }

    void aPictureCoversTheSlotKeepingItsTransform()
    {
        QFETCH(QSize, box);
        QFETCH(int, zoom);
        QFETCH(QImage, given);
        QFETCH(QColor, centre);
        QFETCH(bool, bytesKept);
        Composition composition = slotted(box, zoom);
        // A copy, not a reference: the fill changes this very item, and a reference would compare
        // it with itself.
        const Composition::Item before = composition.items.at(0);
        const QRect drawnBefore = ItemShape(before).rect();
        const QByteArray bytes = TestPictures::png(given);
        QVERIFY(TemplateSlot::fillPicture(composition, before.id, given, bytes));
        const Composition::Item &after = composition.items.at(0);
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.left, before.left);
        QCOMPARE(after.top, before.top);
        QCOMPARE(after.layer, before.layer);
        QCOMPARE(after.angle, before.angle);
        QCOMPARE(after.flipH, before.flipH);
        QCOMPARE(after.flipV, before.flipV);
        QCOMPARE(after.motion, before.motion);
        QCOMPARE(after.slot, before.slot);
        // Compared as a truth value, so the rows that cut the picture also prove that the stored
        // bytes are no longer the ones handed in.
        QCOMPARE(after.bytes == bytes, bytesKept);
        // The same box on the canvas (to a pixel of rounding).
        const QRect drawnAfter = ItemShape(after).rect();
        QVERIFY2(std::abs(drawnAfter.width() - drawnBefore.width()) <= 1
                     && std::abs(drawnAfter.height() - drawnBefore.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2 for %3x%4")
                                .arg(drawnAfter.width())
                                .arg(drawnAfter.height())
                                .arg(drawnBefore.width())
                                .arg(drawnBefore.height())));
        // Never drawn larger than its own pixels; of the box's shape.
        const QSize own = Composition::decodePicture(after.bytes).size();
        // The stored bytes are decoded afresh to learn their real size, since the picture held for
        // drawing may be smaller but never larger.
        QVERIFY(after.picture.width() <= own.width() && after.picture.height() <= own.height());
        QVERIFY(std::abs(double(after.picture.width()) / after.picture.height() - double(box.width()) / box.height())
                < 0.03);
        // The middle of what is drawn is the middle of the picture, and its
        // edges the outer bands, cut evenly (red at one side, blue at the other).
        const QImage &drawn = after.picture;
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), centre);
        // Only the 90x300 picture is taller than wide, so this finds the stacked bands without
        // another column in the table.
        const bool stacked = given.height() > given.width();
        // Sampled one pixel in from the edge and halfway along it, clear of the outermost row or
        // column.
        const QColor first = stacked ? drawn.pixelColor(drawn.width() / 2, 1) : drawn.pixelColor(1, drawn.height() / 2);
        const QColor last = stacked ? drawn.pixelColor(drawn.width() / 2, drawn.height() - 2)
                                    : drawn.pixelColor(drawn.width() - 2, drawn.height() / 2);
        const bool square = given.width() == given.height();
        // Only the square pictures keep their outer bands; the others are cut down to green at
        // both ends. Red is expected on the left although the item is flipped, so the flip must
        // stay a property of the item and not be worked into the stored picture.
        QCOMPARE(first, square ? QColor(Qt::red) : QColor(Qt::green));
        QCOMPARE(last, square ? QColor(Qt::blue) : QColor(Qt::green));
        // The renderer draws it where the slot was: the slot's centre shows the picture's.
        const QImage sticker = Renderer::render(composition, composition.canvasSize, Qt::white);
        // The item's rectangle is in canvas coordinates while the image starts at the area's
        // corner, hence the subtraction. The centre is sampled because neither a flip nor a turn
        // about it moves it.
        const QPoint middle = drawnBefore.center() - composition.area.topLeft();
        QCOMPARE(sticker.pixelColor(middle), centre);
    }

    void anAvatarSlotCropsThePicture_data()
    {
        QTest::addColumn<int>("crop");
        QTest::addColumn<bool>("cornerClear");
        QTest::newRow("无") << int(TemplateSlot::Crop::None) << false;
        QTest::newRow("圆形") << int(TemplateSlot::Crop::Circle) << true;
        QTest::newRow("圆角") << int(TemplateSlot::Crop::Rounded) << true;
    }

    void anAvatarSlotCropsThePicture()
    {
        QFETCH(int, crop);
        QFETCH(bool, cornerClear);
        Composition composition = slotted(QSize(120, 120), 1000, TemplateSlot::Crop(crop));
        // With a turn left in place the corner of the item's rectangle would lie outside the
        // turned picture and show the white ground even without a crop.
        composition.items[0].angle = 0;
        composition.items[0].flipH = false;
        composition.items[0].motion = {};
        const QImage given = TestPictures::filled(240, 240, Qt::red);
        QVERIFY(TemplateSlot::fillPicture(composition, composition.items.at(0).id, given, TestPictures::png(given)));
        const Composition::Item &item = composition.items.at(0);
        // A slot without a crop must leave the item's crop unset. The check also guards the lines
        // below: QCOMPARE leaves the function on failure, so an empty crop is never dereferenced.
        QCOMPARE(item.crop.has_value(), cornerClear);
        if (crop == int(TemplateSlot::Crop::Circle))
            QCOMPARE(item.crop->shape, PictureCrop::Shape::Circle);
        if (crop == int(TemplateSlot::Crop::Rounded))
            QCOMPARE(item.crop->shape, PictureCrop::Shape::Rounded);
        const QImage sticker = Renderer::render(composition, composition.canvasSize, Qt::white);
        // With the turn gone this is the picture's own box, moved into image coordinates. The
        // point 2 pixels in from its corner is about 82 pixels from the centre of the 120 pixel
        // box, well outside a circle of radius 60.
        const QRect box = ItemShape(item).rect().translated(-composition.area.topLeft());
        QCOMPARE(sticker.pixelColor(box.center()), QColor(Qt::red));
        // The corner of the box shows the ground under a round or rounded crop.
        QCOMPARE(sticker.pixelColor(box.topLeft() + QPoint(2, 2)), cornerClear ? QColor(Qt::white) : QColor(Qt::red));
    }

    // The three refusals are a null picture, an item that is a caption, and 99 as an id the
    // composition lacks. Each must return false, and the slot's bytes must be the same afterwards.
    void aNullPictureOrATextItemIsNotFilled()
    {
        Composition composition = slotted(QSize(50, 50));
        const Composition before = composition;
        QVERIFY(!TemplateSlot::fillPicture(composition, composition.items.at(0).id, QImage(), QByteArray()));
        const QImage given = TestPictures::filled(10, 10, Qt::red);
        QVERIFY(!TemplateSlot::fillPicture(composition, Composition::kFirstCaptionId, given, TestPictures::png(given)));
        QVERIFY(!TemplateSlot::fillPicture(composition, 99, given, TestPictures::png(given)));
        QCOMPARE(composition.items.at(0).bytes, before.items.at(0).bytes);
    }

    void namesAreChecked_data()
    {
        QTest::addColumn<QString>("name");
        // The enum travels as an int, which QTest can store in a column and print without any
        // registration.
        QTest::addColumn<int>("problem");
        using P = TemplateSlot::NameProblem;
        QTest::newRow("a word") << QStringLiteral("头像") << int(P::None);
        QTest::newRow("letters and digits") << QStringLiteral("text2") << int(P::None);
        QTest::newRow("empty") << QString() << int(P::Empty);
        QTest::newRow("blanks") << QStringLiteral(" \t") << int(P::Empty);
        // This row and the next pin the limit from both sides: 40 characters are allowed, 41 are
        // not.
        QTest::newRow("40 characters") << QString(40, QChar(u'a')) << int(P::None);
        QTest::newRow("41 characters") << QString(41, QChar(u'a')) << int(P::TooLong);
        // A name of digits alone is refused because a number used as a key means a place in the
        // drawing order. Digits beside letters, as in text2, are fine.
        QTest::newRow("digits") << QStringLiteral("12") << int(P::Number);
        QTest::newRow("an equals sign") << QStringLiteral("a=b") << int(P::BadCharacter);
        QTest::newRow("a line end") << QStringLiteral("a\nb") << int(P::BadCharacter);
    }

    void namesAreChecked()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        QCOMPARE(int(TemplateSlot::nameProblem(name)), problem);
        // Every problem needs a message and the absence of one needs none. The comparison with 0
        // relies on NameProblem::None having that value.
        QCOMPARE(TemplateSlot::nameProblemText(TemplateSlot::NameProblem(problem)).isEmpty(), problem == 0);
    }

    void keysNameSlotsOrPlaces_data()
    {
        QTest::addColumn<QString>("key");
        // Both columns hold the id of the item found, with 0 for no match. Each key is looked up
        // once among texts and once among pictures.
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("picture");
        // In drawing order the captions are the second caption (layer 1) and then the first.
        QTest::newRow("a text slot's name") << QStringLiteral("上") << Composition::kFirstCaptionId << 0;
        // Texts and pictures are numbered separately, so the same key finds the lowest text in one
        // lookup and the only picture in the other.
        QTest::newRow("1: the lowest text item")
            << QStringLiteral("1") << Composition::kSecondCaptionId << Composition::kFirstPlacementId;
        QTest::newRow("2") << QStringLiteral("2") << Composition::kFirstCaptionId << 0;
        QTest::newRow("3: past the end") << QStringLiteral("3") << 0 << 0;
        QTest::newRow("0") << QStringLiteral("0") << 0 << 0;
        QTest::newRow("a picture slot's name") << QStringLiteral("头像") << 0 << Composition::kFirstPlacementId;
        QTest::newRow("no such name") << QStringLiteral("nope") << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("a negative number") << QStringLiteral("-1") << 0 << 0;
    }

    void keysNameSlotsOrPlaces()
    {
        QFETCH(QString, key);
        QFETCH(int, text);
        QFETCH(int, picture);
        Composition composition = slotted(QSize(50, 50));
        // The second caption below the first: drawing order is not id order.
        std::swap(composition.items[1], composition.items[2]);
        // After the swap index 1 holds the second caption. Lowered to layer 1 it is drawn before
        // the first caption on layer 2, so key 1 must find it despite its later id.
        composition.items[1].layer = 1;
        // The default word differs from the text the caption already has, so that fillDefaults
        // leaves a visible trace.
        composition.items[2].slot = TemplateSlot{QStringLiteral("上"), QStringLiteral("词"), TemplateSlot::Crop::None};
        QCOMPARE(composition.items[2].id, Composition::kFirstCaptionId);
        QCOMPARE(TemplateSlot::textKey(composition, key), text);
        QCOMPARE(TemplateSlot::pictureKey(composition, key), picture);
        // Only items with a slot are listed: the second caption can be reached by number but is
        // absent here.
        QCOMPARE(TemplateSlot::textSlots(composition), QList<int>{Composition::kFirstCaptionId});
        QCOMPARE(TemplateSlot::pictureSlots(composition), QList<int>{Composition::kFirstPlacementId});
        TemplateSlot::fillDefaults(composition);
        QCOMPARE(composition.item(Composition::kFirstCaptionId)->text, QStringLiteral("词"));
        // A caption without a slot has no default to take and keeps its own text.
        QCOMPARE(composition.item(Composition::kSecondCaptionId)->text, QStringLiteral("字"));
    }

    void wordsFitTheirBoxOrNot_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("fits");
        // A character is about one em wide, so at 21 pixels 18 of them take 378 pixels, 30 take
        // 630 and 60 take 1260. Halving the size brings 30 down to 315, less than the 18 that fit,
        // but 60 only to 630.
        QTest::newRow("two characters") << QStringLiteral("别催") << true;
        QTest::newRow("a line as wide as the canvas") << QString(18, QChar(u'催')) << true;
        QTest::newRow("shrunk to half its size") << QString(30, QChar(u'催')) << true;
        QTest::newRow("more than twice the canvas") << QString(60, QChar(u'催')) << false;
    }

    void wordsFitTheirBoxOrNot()
    {
        QFETCH(QString, words);
        QFETCH(bool, fits);
        Composition composition = slotted(QSize(50, 50));
        composition.item(Composition::kFirstCaptionId)->text = words;
        QCOMPARE(TemplateSlot::textFits(composition, Composition::kFirstCaptionId), fits);
    }
};

// Supplies main() with the application object that fonts and painting need. The .moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTemplateSlot)
#include "test_template_slot.moc"
