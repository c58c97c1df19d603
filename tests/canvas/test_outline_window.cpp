// SPDX-License-Identifier: GPL-3.0-or-later
// 描边 › 自定义… driven as the user drives it: the window opens with the
// item's outline and shadow (white 6 px and no shadow when it has none), its
// values stay in their ranges, 完成 gives the item the outline and the shadow
// as one step of the canvas's history, 取消 and Escape leave it as it was.

#include "canvas/canvas_window.h"
#include "canvas/outline_window.h"
#include "canvas/text_panel.h"
#include "document/composition_model.h"
#include "kit/popup_menu.h"
#include "kit/skin_check_box.h"
#include "kit/skin_combo_box.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QColorDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Exercises the outline window both as a bare value type and through a real canvas. OutlineLook is
// first checked on its own, for defaults, clamping and what it hands back; the other tests open
// the window on a canvas item, work its controls by clicks, keys or emitted signals, then read the
// result from the canvas's model and the length of its history. Every test, and every data row,
// starts from a new canvas with one selected picture that has neither outline nor shadow. A closed
// window is destroyed later, so tests that check its end hold it in a QPointer and flush deferred
// deletions first.
Q_DECLARE_METATYPE(OutlineLook)

namespace {

using Outline = Composition::ItemOutline;
using Shadow = Composition::ItemShadow;
using OptionalOutline = std::optional<Outline>;
using OptionalShadow = std::optional<Shadow>;

// The number of the picture that init() picks second; the other tests address the model by it, so
// a change to the picks in init() can make it wrong.
constexpr int kPicture = 12;

QByteArray pngOf(const QImage &image)
{
    // The buffer writes straight into this array and holds only its address, so the array has to
    // be declared first and outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class TestOutlineWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(). Meta-type registration by name lets a QSignalSpy or a
    // queued connection copy arguments of this type.
    void initTestCase() { qRegisterMetaType<OutlineLook>(); }

    // Qt Test calls this before each test function and again before each data row, so history and
    // item state never carry over from one row to the next.
    void init()
    {
        m_owner = std::make_unique<QWidget>();
        // The owner widget is the parent and deletes the canvas, which is why the member is a
        // plain pointer.
        m_canvas = new CanvasWindow(m_owner.get());
        m_canvas->bodyPick(pngOf(QImage(200, 200, QImage::Format_RGB32)));  // the notice card
        QImage picture(120, 80, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // An opaque red block, x 30 to 89 and y 20 to 59, inside a transparent margin, so the
        // picture's visible shape is smaller than its 120 by 80 frame.
        for (int y = 20; y < 60; ++y)
            for (int x = 30; x < 90; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        m_canvas->bodyPick(pngOf(picture));  // 12, in the middle
        m_canvas->show();
        // Mouse and key events sent by the tests need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
        m_canvas->manipulation().select(kPicture);
        // Stops here if the picture did not get the expected number, instead of letting each test
        // fail later for a less clear reason.
        QCOMPARE(m_canvas->manipulation().selectedObject(), kPicture);
    }

    void cleanup()
    {
        // The menu has a window of its own, so it is hidden before the canvas goes. The check
        // covers a canvas that was never made.
        if (QWidget *menu = m_canvas ? m_canvas->layerMenuCommands().menu().window() : nullptr)
            menu->hide();
        // Deletes the canvas along with its owner. m_canvas keeps the old address until the next
        // init() assigns a new one, so nothing may use it in between.
        m_owner.reset();
    }

    // The look of an item: its own values, or the defaults for what it lacks;
    // values out of range come into it.
    void theLookOfAnItem_data()
    {
        QTest::addColumn<OptionalOutline>("outline");
        QTest::addColumn<OptionalShadow>("shadow");
        QTest::addColumn<int>("width");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("shadowOn");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("blur");
        QTest::addColumn<QColor>("shadowColour");
        QTest::addColumn<QString>("strength");  // 浓淡 as shown, the nearest step
        // Alpha 110 of 255 is about 43%, and the nearest step of five is 45%, the text expected
        // wherever an item has no shadow of its own.
        const QColor defaultShadow(0, 0, 0, 110);
        QTest::newRow("nothing: white 6 px, no shadow")
            << OptionalOutline() << OptionalShadow() << 6 << QColor(Qt::white) << false << 4 << 4 << 6 << defaultShadow
            << QStringLiteral("45%");
        QTest::newRow("its own outline") << OptionalOutline(Outline{13, QColor(0x12, 0x34, 0x56)}) << OptionalShadow()
                                         << 13 << QColor(0x12, 0x34, 0x56) << false << 4 << 4 << 6 << defaultShadow
                                         << QStringLiteral("45%");
        // Negative offsets inside the range pass unchanged. Alpha 60 is about 23.5%, shown as 25%,
        // while the colour itself keeps alpha 60: only the text is rounded.
        QTest::newRow("its own shadow") << OptionalOutline() << OptionalShadow(Shadow{-7, 12, 3, QColor(200, 0, 0, 60)})
                                        << 6 << QColor(Qt::white) << true << -7 << 12 << 3 << QColor(200, 0, 0, 60)
                                        << QStringLiteral("25%");
        // Upper limits: width 35 becomes 20, blur 50 becomes 20, and dy 41 becomes 40, just one
        // past its limit. dx -90 meets the lower limit of -40.
        QTest::newRow("too wide, too far, too soft")
            << OptionalOutline(Outline{35, Qt::black}) << OptionalShadow(Shadow{-90, 41, 50, QColor(0, 0, 255, 255)})
            << 20 << QColor(Qt::black) << true << -40 << 40 << 20 << QColor(0, 0, 255, 255) << QStringLiteral("100%");
        // Lower limits: width -3 and blur -2 become 0 and dy -41 becomes -40, while dx 3 is in
        // range and stays. Alpha 0 is kept too, so a fully clear shadow still counts as switched
        // on.
        QTest::newRow("below the ranges")
            << OptionalOutline(Outline{-3, Qt::black}) << OptionalShadow(Shadow{3, -41, -2, QColor(0, 0, 0, 0)}) << 0
            << QColor(Qt::black) << true << 3 << -40 << 0 << QColor(0, 0, 0, 0) << QStringLiteral("0%");
    }

    void theLookOfAnItem()
    {
        QFETCH(OptionalOutline, outline);
        QFETCH(OptionalShadow, shadow);
        QFETCH(int, width);
        QFETCH(QColor, colour);
        QFETCH(bool, shadowOn);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, blur);
        QFETCH(QColor, shadowColour);
        QFETCH(QString, strength);
        const OutlineLook look = OutlineLook::of(outline, shadow);
        QCOMPARE(look.outline.width, width);
        QCOMPARE(look.outline.colour, colour);
        QCOMPARE(look.shadowOn, shadowOn);
        QCOMPARE(look.shadow.dx, dx);
        QCOMPARE(look.shadow.dy, dy);
        QCOMPARE(look.shadow.blur, blur);
        QCOMPARE(look.shadow.colour, shadowColour);
        // Whatever went in, the clamped shadow has to satisfy the model type's own check.
        QVERIFY(look.shadow.valid());

        // The window shows the same values in its controls.
        auto *window = new OutlineWindow(look);
        // A round trip: filling the controls must not alter the look, even where a control shows a
        // rounded value, such as 45% for alpha 110.
        QCOMPARE(window->look(), look);
        QCOMPARE(window->widthBox()->text(), QStringLiteral("%1 像素").arg(width));
        QCOMPARE(window->shadowBox()->isChecked(), shadowOn);
        // The direction word is fixed and the sign stays with the number, so an offset of -7 reads
        // 右 -7 and does not switch to a word for left.
        QCOMPARE(window->dxBox()->text(), QStringLiteral("右 %1").arg(dx));
        QCOMPARE(window->dyBox()->text(), QStringLiteral("下 %1").arg(dy));
        QCOMPARE(window->blurBox()->text(), QStringLiteral("%1 像素").arg(blur));
        // The offset and blur controls can be used only while the shadow is on.
        QCOMPARE(window->dxBox()->isEnabled(), shadowOn);
        QCOMPARE(window->blurBox()->isEnabled(), shadowOn);
        QCOMPARE(window->strengthBox()->text(), strength);
        const QList<QColor> swatches = TextPanel::colours();
        // rgb() leaves alpha out of the comparison. A colour outside the palette must leave every
        // swatch unchecked.
        for (int i = 0; i < swatches.size(); ++i)
            QCOMPARE(window->colourSwatch(i)->isChecked(), swatches.at(i).rgb() == colour.rgb());
        // This window was made without a parent and never closed, so the test deletes it itself.
        delete window;
    }

    // What the item gets from a look: a width of 0 is no outline, a shadow
    // turned off none; the shadow's settings are kept while it is off.
    void whatTheItemGets()
    {
        // The outline is present but 0 wide; of() keeps that width, and it is chosenOutline() that
        // turns it into no outline.
        OutlineLook look = OutlineLook::of(Outline{0, Qt::black}, Shadow{5, 6, 7, QColor(0, 0, 0, 90)});
        QVERIFY(!look.chosenOutline());
        QCOMPARE(look.chosenShadow(), OptionalShadow(Shadow{5, 6, 7, QColor(0, 0, 0, 90)}));
        look.shadowOn = false;
        // Set directly on the field, past the clamping in of(), to show that chosenOutline()
        // limits the width again: 25 comes out as 20.
        look.outline.width = 25;
        QCOMPARE(look.chosenOutline(), OptionalOutline(Outline{20, Qt::black}));
        QVERIFY(!look.chosenShadow());
        QCOMPARE(look.shadow.blur, 7);
        // 50% of 255 is 127.5, rounded up to 128; read back, 128 is 50.2%, which gives 50 again.
        // The strength lives only in the colour's alpha.
        look.setStrength(50);
        QCOMPARE(look.shadow.colour.alpha(), 128);
        QCOMPARE(look.strength(), 50);
        // A strength above 100 counts as 100, so alpha stops at 255 and does not wrap round.
        look.setStrength(140);
        QCOMPARE(look.shadow.colour.alpha(), 255);
    }

    // The last row of 描边 opens the window on the selected item with its current values.
    void theLastRowOfOutlineOpensIt()
    {
        PopupMenu *rows = m_canvas->layerMenuCommands().menu().submenu(LayerMenuCommands::Outline);
        QVERIFY(rows);
        // Two separate menu choices build up one outline, 10 px and black; the window must open
        // with both parts.
        rows->choose(LayerMenuCommands::OutlineThick);
        rows->choose(LayerMenuCommands::OutlineBlack);
        rows->choose(LayerMenuCommands::OutlineCustom);
        QPointer<OutlineWindow> window = m_canvas->outlineWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->look(), OutlineLook::of(Outline{10, Qt::black}, std::nullopt));
        // Opening it again replaces it.
        rows->choose(LayerMenuCommands::OutlineCustom);
        // The replaced window is deleted through a posted event, and no event loop runs here to
        // deliver it. Without this call the QPointer could still point at the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(m_canvas->outlineWindow());
    }

    // 完成 (the button or Enter) gives the item the outline and the shadow
    // chosen in the controls as one step; one undo brings both back.
    void doneIsOneStep_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("完成") << false;
        QTest::newRow("Enter") << true;
    }

    void doneIsOneStep()
    {
        QFETCH(bool, enter);
        LayerMenuCommands &commands = m_canvas->layerMenuCommands();
        // Gives the item a 3 px white outline first, so that undo has to bring back a real earlier
        // value and not merely clear the outline.
        commands.menu().submenu(LayerMenuCommands::Outline)->choose(LayerMenuCommands::OutlineThin);
        const OptionalOutline before = m_canvas->model().itemOutline(kPicture);
        QCOMPARE(before, OptionalOutline(Outline{3, Qt::white}));
        QVERIFY(!m_canvas->model().itemShadow(kPicture));
        // Counted after the thin outline was applied, so only what the window adds is measured.
        const int steps = m_canvas->history().stack().count();

        m_canvas->openOutlineWindow(kPicture);
        QPointer<OutlineWindow> window = m_canvas->outlineWindow();
        QVERIFY(window);
        // Index and signal count differently: index 17 is the row for 17 px, as widths start at 0,
        // and the signal reports the same row counted from one, 18.
        window->widthBox()->setCurrentIndex(17);
        Q_EMIT window->widthBox()->selectionChanged(18);
        QTest::mouseClick(window->colourSwatch(2), Qt::LeftButton);  // red
        // Has to come before the offset and blur choices, whose controls are disabled until the
        // shadow is on.
        QTest::mouseClick(window->shadowBox(), Qt::LeftButton);
        QVERIFY(window->dxBox()->isEnabled());
        Q_EMIT window->dxBox()->selectionChanged(1);                                             // -40
        // Rows run from -40 and count from one, so the offset is the row less 41: row 1 gives -40
        // and row 81 gives 40.
        Q_EMIT window->dyBox()->selectionChanged(2 * Shadow::kMaxOffset + 1);                    // 40
        Q_EMIT window->blurBox()->selectionChanged(10);                                          // 9
        QTest::mouseClick(window->shadowSwatch(6), Qt::LeftButton);                              // blue
        // Row 1 is 0%, so with steps of 5 the last row is 100 / 5 + 1 = 21, which makes alpha 255.
        Q_EMIT window->strengthBox()->selectionChanged(100 / OutlineWindow::kStrengthStep + 1);  // 100%
        // A spy records only what is emitted after it is made, so it must exist before the key or
        // click.
        QSignalSpy accepted(window.data(), &OutlineWindow::accepted);
        if (enter) {
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            // Found by object name; the text check below makes sure that name still belongs to the
            // 完成 button.
            auto *done = window->findChild<QAbstractButton *>(QStringLiteral("按钮EX5"));
            QVERIFY(done);
            QCOMPARE(done->text(), QStringLiteral("完成"));
            QTest::mouseClick(done, Qt::LeftButton);
        }
        // Exactly one: Enter must not both press a button and accept the window a second time.
        QCOMPARE(accepted.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);

        const Outline outline{17, TextPanel::colours().at(2)};
        const Shadow shadow{-40, 40, 9, QColor(0x1E, 0x88, 0xE5, 255)};
        QCOMPARE(m_canvas->model().itemOutline(kPicture), OptionalOutline(outline));
        QCOMPARE(m_canvas->model().itemShadow(kPicture), OptionalShadow(shadow));
        // Outline and shadow both changed, yet the history grew by one. The single undo and redo
        // below must therefore move both together.
        QCOMPARE(m_canvas->history().stack().count(), steps + 1);

        commands.run(LayerMenuCommands::Undo);
        QCOMPARE(m_canvas->model().itemOutline(kPicture), before);
        QVERIFY(!m_canvas->model().itemShadow(kPicture));
        commands.run(LayerMenuCommands::Redo);
        QCOMPARE(m_canvas->model().itemOutline(kPicture), OptionalOutline(outline));
        QCOMPARE(m_canvas->model().itemShadow(kPicture), OptionalShadow(shadow));
    }

    // 完成 with the shadow turned off and 0 px takes both away, still one step.
    void doneCanTakeBothAway()
    {
        LayerMenuCommands &commands = m_canvas->layerMenuCommands();
        // Shadow{} is a shadow with default values, not the lack of one, so the check box starts
        // out ticked and the click below turns it off.
        commands.applyOutlineAndShadow(kPicture, Outline{8, Qt::black}, Shadow{});
        const int steps = m_canvas->history().stack().count();
        m_canvas->openOutlineWindow(kPicture);
        QPointer<OutlineWindow> window = m_canvas->outlineWindow();
        QVERIFY(window);
        QVERIFY(window->shadowBox()->isChecked());
        // The first row is 0 px, which counts as no outline.
        Q_EMIT window->widthBox()->selectionChanged(1);
        QTest::mouseClick(window->shadowBox(), Qt::LeftButton);
        window->accept();
        // Read straight after accept(), with no events processed in between: the model has to be
        // up to date by the time accept() returns.
        QVERIFY(!m_canvas->model().itemOutline(kPicture));
        QVERIFY(!m_canvas->model().itemShadow(kPicture));
        QCOMPARE(m_canvas->history().stack().count(), steps + 1);
        commands.run(LayerMenuCommands::Undo);
        QCOMPARE(m_canvas->model().itemOutline(kPicture), OptionalOutline(Outline{8, Qt::black}));
        QCOMPARE(m_canvas->model().itemShadow(kPicture), OptionalShadow(Shadow{}));
    }

    // 完成 with nothing changed is no step.
    void doneUnchangedIsNoStep()
    {
        m_canvas->layerMenuCommands().applyOutlineAndShadow(kPicture, Outline{5, Qt::black}, std::nullopt);
        // Taken after the setup above, which changes the item itself.
        const int steps = m_canvas->history().stack().count();
        m_canvas->openOutlineWindow(kPicture);
        QVERIFY(m_canvas->outlineWindow());
        m_canvas->outlineWindow()->accept();
        // Accepting an equal look must leave the history alone, or the user would meet an undo
        // that does nothing visible.
        QCOMPARE(m_canvas->history().stack().count(), steps);
        QCOMPARE(m_canvas->model().itemOutline(kPicture), OptionalOutline(Outline{5, Qt::black}));
    }

    // 取消 and Escape close the window and leave the item as it was.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelChangesNothing()
    {
        QFETCH(bool, escape);
        const int steps = m_canvas->history().stack().count();
        m_canvas->openOutlineWindow(kPicture);
        QPointer<OutlineWindow> window = m_canvas->outlineWindow();
        QVERIFY(window);
        // Changes the width to 14 px, and the next line turns the shadow on, so there is something
        // to discard; an untouched window would prove nothing.
        Q_EMIT window->widthBox()->selectionChanged(15);
        QTest::mouseClick(window->shadowBox(), Qt::LeftButton);
        QSignalSpy accepted(window.data(), &OutlineWindow::accepted);
        if (escape) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            auto *cancel = window->findChild<QAbstractButton *>(QStringLiteral("按钮EX4"));
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QCOMPARE(accepted.count(), 0);
        // The item began with neither, so any value here would have leaked from the window's
        // controls.
        QVERIFY(!m_canvas->model().itemOutline(kPicture));
        QVERIFY(!m_canvas->model().itemShadow(kPicture));
        QCOMPARE(m_canvas->history().stack().count(), steps);
    }

    // 其他颜色… takes any colour for the outline; for the shadow it keeps 浓淡.
    void otherColours()
    {
        m_canvas->openOutlineWindow(kPicture);
        OutlineWindow *window = m_canvas->outlineWindow();
        QVERIFY(window);
        // The argument picks the target: false for the outline, true for the shadow. The call
        // returns with the dialog open, so the test can go on to answer it.
        window->pickOtherColour(false);
        QVERIFY(window->colourDialog());
        // Emitting the signal stands in for the user's choice and avoids working the dialog's own
        // controls.
        Q_EMIT window->colourDialog()->colorSelected(QColor(0x12, 0x34, 0x56));
        QCOMPARE(window->look().outline.colour, QColor(0x12, 0x34, 0x56));
        for (int i = 0; i < TextPanel::colours().size(); ++i)
            QVERIFY(!window->colourSwatch(i)->isChecked());
        // Read before the pick. The colour chosen next is opaque, so its alpha of 255 would
        // replace this one if the window took it over whole.
        const int alpha = window->look().shadow.colour.alpha();
        window->pickOtherColour(true);
        Q_EMIT window->colourDialog()->colorSelected(QColor(0x65, 0x43, 0x21));
        QCOMPARE(window->look().shadow.colour, QColor(0x65, 0x43, 0x21, alpha));
        // The second pick must go to the shadow only, though both targets use the same dialog
        // accessor.
        QCOMPARE(window->look().outline.colour, QColor(0x12, 0x34, 0x56));
        window->colourDialog()->close();
        window->close();
    }

    void nothingToOutlineWithoutASelection()
    {
        // Item number 0 stands for no selection. The command is then run directly, without going
        // through the menu rows.
        m_canvas->manipulation().select(0);
        m_canvas->layerMenuCommands().runOutline(LayerMenuCommands::OutlineCustom);
        QVERIFY(!m_canvas->outlineWindow());
    }

private:
    // Owns the canvas through Qt's parent link; resetting it in cleanup() tears down everything a
    // test built on the canvas.
    std::unique_ptr<QWidget> m_owner;
    CanvasWindow *m_canvas = nullptr;
};

QTEST_MAIN(TestOutlineWindow)
#include "test_outline_window.moc"
