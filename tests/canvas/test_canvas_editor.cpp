// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_editor.h"
#include "support/test_pictures.h"

#include <QTest>

namespace {

// The order matters, since the two fill the result by place: the 400 x 400 yellow picture first,
// the 25 x 25 dark cyan one second.
CanvasPictures pictures()
{
    return {TestPictures::filledPng(400, 400, Qt::yellow), TestPictures::filledPng(25, 25, Qt::darkCyan)};
}

// A tool that only notes, in the own pixels of the item under the pointer,
// where it was pressed and dragged, as a mask brush would paint.
class NotingTool : public CanvasTool
{
public:
    // The tool keeps a reference to the editor that comes to own it through setTool, so it must
    // not outlive that editor.
    explicit NotingTool(const CanvasEditor &editor)
        : m_editor(editor)
    {
    }
    QString name() const override { return QStringLiteral("note"); }
    // The item is stored before the note, because note() drops a point while m_item is 0.
    void press(QPoint at, CanvasHit hit, Qt::KeyboardModifiers) override
    {
        m_item = hit.item();
        note(at);
    }
    // A point counts only between a press on an item and its release. It is mapped to the item
    // first pressed, whatever the pointer has reached since.
    void move(QPoint at, std::optional<CanvasHit> pressed, Qt::KeyboardModifiers) override
    {
        if (pressed && m_item != 0)
            note(at);
    }
    // Forgetting the item ends the stroke; the release point itself is not noted.
    void release(QPoint, CanvasHit) override { m_item = 0; }

    QList<QPoint> points;

private:
    // The item's transform leads from its own pixels to the canvas, so its inverse leads back. For
    // item 12 at (150, 150), drawn at 650 per mille, the pointer at (215, 215) is 65 / 0.65 = 100
    // own pixels in, both ways.
    void note(QPoint at)
    {
        if (m_item != 0)
            points << m_editor.itemTransform(m_item).inverted().map(QPointF(at)).toPoint();
    }
    const CanvasEditor &m_editor;
    int m_item = 0;
};

}  // namespace

// Each test builds its own editor, so ids start afresh: the captions are 9 and 10, the first pick
// makes 11 and the next 12.
class TestCanvasEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The editor is the canvas without its window: set up with its captions,
    // the first pick laying the card, the select tool taking the pointer.
    void theEditorWorksWithoutAWindow()
    {
        CanvasEditor editor(pictures(), QFont());
        QCOMPARE(editor.model.drawingOrder(), QList<int>({9, 10}));
        QCOMPARE(editor.tool().name(), QStringLiteral("select"));
        const QByteArray body = TestPictures::filledPng(200, 200, Qt::red);
        editor.placement.bodyPick(body);  // the notice card
        editor.model.removeItem(11);
        editor.placement.bodyPick(body);  // 12: 130 x 130 at (150, 150)
        QCOMPARE(editor.model.itemRect(12), QRect(150, 150, 130, 130));
        editor.press(QPoint(200, 200));
        // The press at (200, 200) and the move to (230, 210) differ by (30, 10), which takes the
        // corner from (150, 150) to (180, 160).
        editor.move(QPoint(230, 210), editor.hitAt(QPoint(200, 200)));
        editor.release(QPoint(230, 210));
        QCOMPARE(editor.model.itemRect(12).topLeft(), QPoint(180, 160));
        QCOMPARE(editor.manipulation.selectedItems(), QList<int>{12});
        QVERIFY(editor.handles.shown());
        // The keys run the commands, the history takes the drag back.
        QVERIFY(editor.keyboard.press(Qt::Key_Z, Qt::ControlModifier));
        QCOMPARE(editor.model.itemRect(12).topLeft(), QPoint(150, 150));
        editor.wheel(1);
        // One wheel step raises the zoom from 650 to 715, and it still reaches item 12 after the
        // undo.
        QCOMPARE(editor.model.itemZoomH(12), 715);
    }

    void anotherToolTakesThePointer()
    {
        CanvasEditor editor(pictures(), QFont());
        const QByteArray body = TestPictures::filledPng(200, 200, Qt::red);
        editor.placement.bodyPick(body);
        editor.model.removeItem(11);
        editor.placement.bodyPick(body);  // drawn at 650 per mille
        // Counted after the picks, so only the new tool's press, move and release could add to it.
        const int steps = editor.history.count();
        editor.setTool(std::make_unique<NotingTool>(editor));
        QCOMPARE(editor.tool().name(), QStringLiteral("note"));
        editor.press(QPoint(150, 150));
        editor.move(QPoint(215, 215), CanvasHit::onItem(12));
        editor.release(QPoint(215, 215));
        // Nothing moved, nothing was recorded; the points are the picture's own.
        QCOMPARE(editor.model.itemRect(12), QRect(150, 150, 130, 130));
        QCOMPARE(editor.history.count(), steps);
        auto *tool = dynamic_cast<NotingTool *>(&editor.tool());
        QVERIFY(tool != nullptr);
        QCOMPARE(tool->points, QList<QPoint>({QPoint(0, 0), QPoint(100, 100)}));
        editor.setTool(nullptr);
        QCOMPARE(editor.tool().name(), QStringLiteral("select"));
    }

    void anItemsOwnPixelsMapToWhereItIsDrawn_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("angle");
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<QPoint>("topLeft");      // where the own (0, 0) lands
        QTest::addColumn<QPoint>("bottomRight");  // and the own (40, 20)
        // A 40 x 20 picture at (100, 100).
        QTest::newRow("as it is") << 1000 << 0 << false << QPoint(100, 100) << QPoint(140, 120);
        QTest::newRow("twice the size") << 2000 << 0 << false << QPoint(100, 100) << QPoint(180, 140);
        QTest::newRow("mirrored") << 1000 << 0 << true << QPoint(140, 100) << QPoint(100, 120);
        // The 40 x 20 picture turned a quarter fills 20 x 40, and that turned box keeps its corner
        // at (100, 100): the own top left lands at its top right, (120, 100).
        QTest::newRow("a quarter turn") << 1000 << 90 << false << QPoint(120, 100) << QPoint(100, 140);
        QTest::newRow("a half turn") << 1000 << 180 << false << QPoint(140, 120) << QPoint(100, 100);
    }
    void anItemsOwnPixelsMapToWhereItIsDrawn()
    {
        QFETCH(int, zoom);
        QFETCH(int, angle);
        QFETCH(bool, flipH);
        QFETCH(QPoint, topLeft);
        QFETCH(QPoint, bottomRight);
        CanvasEditor editor(pictures(), QFont());
        Composition::Item item;
        item.bytes = TestPictures::filledPng(40, 20, Qt::blue);
        item.picture = Composition::decodePicture(item.bytes);
        item.left = 100;
        item.top = 100;
        item.zoomH = item.zoomV = zoom;
        item.angle = angle;
        item.flipH = flipH;
        const int id = editor.model.addItem(item);
        const QTransform transform = editor.itemTransform(id);
        QCOMPARE(transform.map(QPointF(0, 0)).toPoint(), topLeft);
        QCOMPARE(transform.map(QPointF(40, 20)).toPoint(), bottomRight);
        QCOMPARE(transform.inverted().map(QPointF(topLeft)).toPoint(), QPoint(0, 0));
        // An id the model does not hold gives the identity, so points pass through unchanged.
        QVERIFY(editor.itemTransform(999).isIdentity());
    }
};

QTEST_MAIN(TestCanvasEditor)
#include "test_canvas_editor.moc"
