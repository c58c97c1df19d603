// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/caption_window.h"
#include "export/color_swatch_button.h"
#include "kit/font_substitutions.h"
#include "kit/popup_menu.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Drives the caption window through its own controls and checks what comes out of its sinks,
// signals and getters. Before a test row, init() builds a fresh owner and window, and cleanup()
// deletes them afterwards, so no text, colour or focus carries over. Tests that wire record() as
// the caption sink collect calls in m_calls. Wiring a sink already sends the current state, so
// most of these tests clear the list before the step they measure. Controls are found by object
// name, and captions are numbered 1 and 2 in the window but 9 and 10 in the sink.
struct CaptionCall
{
    int objectId;
    QString text;
    QFont font;
    // The colour packed as 0x00BBGGRR, with red in the lowest byte, so that tests can compare it
    // with a plain number.
    quint32 colorref;
    // Empty means no outline, which is different from a black one.
    std::optional<QColor> outline;
};

}  // namespace

class TestCaptionWindow : public QObject
{
    Q_OBJECT

private:
    // Parent of the window under test. Deleting it deletes the window too, so m_window must not be
    // deleted separately.
    QWidget *m_owner = nullptr;
    CaptionWindow *m_window = nullptr;
    // Filled by record() in the order the sink is called. It stays empty in tests that wire no
    // caption sink.
    QList<CaptionCall> m_calls;

    // Flattens a caption into a CaptionCall. The copy is taken at the moment of the call, so later
    // edits in the window do not alter what was recorded.
    void record(int id, const CaptionWindow::Caption &caption)
    {
        m_calls.append(
            {id, caption.text, caption.font, ColorSwatchButton::toColorref(caption.colour), caption.outline});
    }

    // Finds a descendant of the window by object name and type. With T as QWidget a control of
    // whatever widget class matches, which the table-driven tests use. A missing name ends the
    // whole run through qFatal, so callers use the result without a null check.
    template<typename T>
    T *control(const QString &name) const
    {
        T *found = m_window->findChild<T *>(name);
        if (found == nullptr)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(), so the substitutions are in place before a window is
    // built. captionBoxesUseBoldHeiti() depends on them.
    void initTestCase() { FontSubstitutions::install(); }

    // QTest calls this before each data row as well as each plain test, so every row starts from
    // an untouched window.
    void init()
    {
        m_owner = new QWidget;
        m_window = new CaptionWindow(m_owner);
        m_calls.clear();
    }

    // Runs after a failed test too. Both pointers are reset because the window has gone with its
    // owner.
    void cleanup()
    {
        delete m_owner;  // owns the caption window
        m_owner = nullptr;
        m_window = nullptr;
    }

    // Having a parent would normally embed the widget. The tool window type keeps it top-level
    // while the owner still controls its lifetime, so the parent and isWindow() are both checked.
    void isAnOwnedFramelessToolWindow()
    {
        QCOMPARE(m_window->parentWidget(), m_owner);
        QCOMPARE(m_window->size(), QSize(417, 102));
        QVERIFY(m_window->isWindow());
        // windowType() holds just the type bits, so the frameless hint has to be tested separately
        // as a flag.
        QCOMPARE(m_window->windowType(), Qt::Tool);
        QVERIFY(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // One row per control: object name, exact class, rectangle and starting text. The rectangles
    // are literal pixels, so moving or resizing a control means changing its row here.
    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        QTest::newRow("colour 1") << "颜色选择器1_透明标签1" << QByteArray("ColorSwatchButton") << QRect(8, 7, 55, 24)
                                  << "";
        QTest::newRow("caption 1") << "编辑框1_透明标签1" << QByteArray("QLineEdit") << QRect(80, 7, 328, 25)
                                   << "输入文字";
        QTest::newRow("colour 2") << "颜色选择器1_透明标签2" << QByteArray("ColorSwatchButton") << QRect(8, 42, 55, 24)
                                  << "";
        QTest::newRow("caption 2") << "编辑框1_透明标签2" << QByteArray("QLineEdit") << QRect(80, 38, 328, 25)
                                   << "输入文字";
        QTest::newRow("width label") << "标签2" << QByteArray("QLabel") << QRect(10, 71, 104, 24)
                                     << "输出像素大小  宽：";
        // The size boxes start empty, and an empty box counts as no size at all, as
        // sizeBoxesFeedTheOutputSize() checks.
        QTest::newRow("width") << "编辑框1" << QByteArray("QLineEdit") << QRect(121, 71, 46, 24) << "";
        QTest::newRow("height label") << "标签1" << QByteArray("QLabel") << QRect(176, 70, 24, 24) << "高：";
        QTest::newRow("height") << "编辑框2" << QByteArray("QLineEdit") << QRect(197, 70, 46, 24) << "";
        QTest::newRow("save") << "按钮2" << QByteArray("QPushButton") << QRect(247, 70, 80, 24) << "保存并复制";
        QTest::newRow("open folder") << "按钮1" << QByteArray("QPushButton") << QRect(331, 70, 80, 24) << "打开文件夹";
    }

    void controlsAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QWidget *widget = control<QWidget>(name);
        // className() gives the most derived class that has a meta-object, so a subclass with its
        // own Q_OBJECT would fail here even though a cast would accept it.
        QCOMPARE(QByteArray(widget->metaObject()->className()), kind);
        QCOMPARE(widget->geometry(), geometry);
        // Each widget class has its own text getter, hence the chain of casts. A widget matching
        // none of the three gets no text check.
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(edit->text(), text);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), text);
    }

    void captionBoxesUseBoldHeiti_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("caption 1") << "编辑框1_透明标签1";
        QTest::newRow("caption 2") << "编辑框1_透明标签2";
    }

    void captionBoxesUseBoldHeiti()
    {
        QFETCH(QString, name);
        // font() returns the font as requested, so the family reads 黑体 even where another face
        // does the drawing. QFontInfo below reports the face really used.
        const QFont font = control<QLineEdit>(name)->font();
        QCOMPARE(font.family(), QStringLiteral("黑体"));
        // pixelSize() is -1 for a font set in points, so this also requires the size to be given
        // in pixels.
        QCOMPARE(font.pixelSize(), 21);
        QCOMPARE(font.weight(), QFont::Bold);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        // 黑体 is not installed here: the substitution must land on a face with the glyphs.
        const QFontMetrics metrics(font);
        // The two code points are 输 and 字, the first and last characters of the default caption.
        // On failure the message names the face that was chosen instead.
        QVERIFY2(metrics.inFont(QChar(0x8F93)) && metrics.inFont(QChar(0x5B57)), qPrintable(QFontInfo(font).family()));
    }

    // The sink is called from within setCaptionSink(), caption 1 first, so a receiver needs no
    // separate request for the starting state.
    void sinkGetsBothCaptionsWhenWired()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &caption) { record(id, caption); });
        QCOMPARE(m_calls.size(), 2);
        QCOMPARE(m_calls.at(0).objectId, 9);
        QCOMPARE(m_calls.at(1).objectId, 10);
        for (const CaptionCall &call : std::as_const(m_calls)) {
            QCOMPARE(call.text, QStringLiteral("输入文字"));
            // Zero is black, the starting colour of both captions.
            QCOMPARE(call.colorref, 0u);
            QCOMPARE(call.font, CaptionWindow::captionFont());
        }
    }

    // Checks that an edit to one box sends that caption complete, with its colour and font, and
    // leaves the other caption alone.
    void typingResendsOnlyItsCaption()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &caption) { record(id, caption); });
        // A colour other than the default is set first. If a keystroke sent only the words, or a
        // default colour, the comparison below would notice.
        control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"))->pickColor(QColor(0x12, 0x34, 0x56));
        m_calls.clear();

        auto *edit = control<QLineEdit>(QStringLiteral("编辑框1_透明标签1"));
        // With the default words selected, the first key replaces them instead of adding to them.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        // Replacing the selection, then one call per keystroke, each a whole caption.
        QCOMPARE(m_calls.size(), 2);
        QCOMPARE(m_calls.at(0).text, QStringLiteral("a"));
        QCOMPARE(m_calls.at(1).text, QStringLiteral("ab"));
        for (const CaptionCall &call : std::as_const(m_calls)) {
            QCOMPARE(call.objectId, 9);
            // Red 0x12, green 0x34 and blue 0x56 pack in reverse order: 0x56 << 16 | 0x34 << 8 |
            // 0x12 gives 0x00563412.
            QCOMPARE(call.colorref, 0x00563412u);
            QCOMPARE(call.font, edit->font());
        }
        QCOMPARE(m_window->captionText(2), QStringLiteral("输入文字"));

        // Emptying the box empties the caption.
        m_calls.clear();
        // clear() is a change made by code, not by a key, and is still expected to send exactly
        // one call.
        edit->clear();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 9);
        QVERIFY(m_calls.at(0).text.isEmpty());
    }

    // The reverse of the typing test: a colour change must carry the words already in the box, and
    // must not reach caption 1.
    void pickingAColourResendsTheWords()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &caption) { record(id, caption); });
        // Setting the text sends a call of its own, which the clear() below removes before the
        // colour is counted.
        control<QLineEdit>(QStringLiteral("编辑框1_透明标签2"))->setText(QStringLiteral("第二行"));
        m_calls.clear();

        control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签2"))->pickColor(Qt::red);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 10);
        QCOMPARE(m_calls.at(0).text, QStringLiteral("第二行"));
        QCOMPARE(m_calls.at(0).colorref, 0x000000FFu);
        QCOMPARE(ColorSwatchButton::toColorref(m_window->captionColour(1)), 0u);
        QCOMPARE(ColorSwatchButton::toColorref(m_window->captionColour(2)), 0x000000FFu);
    }

    // Takes the colour through the real dialog, where the other tests call pickColor() directly.
    void colourDialogPickReachesTheCanvas()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &caption) { record(id, caption); });
        m_calls.clear();
        m_owner->show();
        m_window->show();
        // The click and the dialog need a window that is really on screen, so the test waits for
        // it to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));

        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"));
        QTest::mouseClick(picker, Qt::LeftButton);
        // mouseClick() has returned while the dialog is still open, so the picker must not block
        // in a modal loop. The test could not go on to operate the dialog otherwise.
        QColorDialog *dialog = picker->openDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->currentColor(), QColor(Qt::black));

        dialog->setCurrentColor(QColor(0, 128, 255));
        dialog->accept();
        // One call for the whole visit: changing the current colour inside the dialog must not
        // send anything in addition to accepting it.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 9);
        // Red 0, green 128 (0x80) and blue 255 (0xFF) pack to 0x00FF8000.
        QCOMPARE(m_calls.at(0).colorref, 0x00FF8000u);
        QCOMPARE(picker->color(), QColor(0, 128, 255));

        // A cancelled dialog changes nothing.
        QTest::mouseClick(picker, Qt::LeftButton);
        // The retrying check runs the event loop, which gives the second dialog time to appear
        // after the first was closed.
        QTRY_VERIFY(picker->openDialog() != nullptr);
        picker->openDialog()->setCurrentColor(Qt::yellow);
        picker->openDialog()->reject();
        // The count is still the one from the accepted dialog, so yellow was neither sent nor
        // kept.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(picker->color(), QColor(0, 128, 255));
    }

    void sizeBoxesAndButtons()
    {
        QSignalSpy save(m_window, &CaptionWindow::saveRequested);
        QSignalSpy open(m_window, &CaptionWindow::openFolderRequested);
        // Letters and a minus sign are typed to show that the boxes take free text. The getters
        // return it unchanged, and turning it into numbers is left to outputSize().
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("编辑框1")), QStringLiteral("200px"));
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("编辑框2")), QStringLiteral("-50"));
        QCOMPARE(m_window->widthText(), QStringLiteral("200px"));
        QCOMPARE(m_window->heightText(), QStringLiteral("-50"));

        QTest::mouseClick(control<QPushButton>(QStringLiteral("按钮2")), Qt::LeftButton);
        // Both spies are read after each click, so a button that raised the other's signal, or
        // both, would be caught. Note that 按钮2 saves and 按钮1 opens the folder.
        QCOMPARE(save.size(), 1);
        QCOMPARE(open.size(), 0);
        QTest::mouseClick(control<QPushButton>(QStringLiteral("按钮1")), Qt::LeftButton);
        QCOMPARE(save.size(), 1);
        QCOMPARE(open.size(), 1);
    }

    // Pairs of typed text with the size they stand for. An empty optional means the box gives no
    // size, which is kept apart from a size of 0.
    void sizeBoxesFeedTheOutputSize_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<std::optional<int>>("w");
        QTest::addColumn<std::optional<int>>("h");
        QTest::newRow("both empty") << ""
                                    << "" << std::optional<int>() << std::optional<int>();
        QTest::newRow("one empty") << "200"
                                   << "" << std::optional<int>(200) << std::optional<int>();
        // Leading spaces are skipped and reading stops at the first character that is not part of
        // the number: "200px" gives 200 and " -50 x" gives -50. Negative values are passed on as
        // they are.
        QTest::newRow("leading numbers") << "200px"
                                         << " -50 x" << std::optional<int>(200) << std::optional<int>(-50);
        // Text without a leading number gives 0 rather than an empty optional, so "abc" and "0"
        // lead to the same size.
        QTest::newRow("no number reads 0") << "abc"
                                           << "0" << std::optional<int>(0) << std::optional<int>(0);
    }

    void sizeBoxesFeedTheOutputSize()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(std::optional<int>, w);
        QFETCH(std::optional<int>, h);
        QList<Composition::OutputSize> sent;
        m_window->setOutputSizeSink([&sent](const Composition::OutputSize &size) { sent.append(size); });
        QCOMPARE(sent.size(), 1);  // sent once when wired
        control<QLineEdit>(QStringLiteral("编辑框1"))->setText(width);
        control<QLineEdit>(QStringLiteral("编辑框2"))->setText(height);
        // Filling the width box can send a half-finished size, so only the last one counts. In the
        // row with both boxes empty nothing changes, and the last size is the one sent at wiring.
        // The extra parentheses keep the macro from splitting the braces at the comma.
        QCOMPARE(sent.constLast(), (Composition::OutputSize{w, h}));
        QCOMPARE(m_window->outputSize(), (Composition::OutputSize{w, h}));
    }

    // A composition put into the boxes is shown without being sent back; what
    // the boxes already show the same way is left as typed.
    void showingACompositionSendsNothingBack()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &caption) { record(id, caption); });
        int sizesSent = 0;
        m_window->setOutputSizeSink([&sizesSent](const Composition::OutputSize &) { ++sizesSent; });
        // The box now holds 200 in another spelling, which shows below whether an equal value gets
        // rewritten.
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("编辑框1")), QStringLiteral("200px"));
        m_calls.clear();
        // Both wiring and typing have sent sizes by now. Starting again from zero leaves only what
        // showComposition() might send.
        sizesSent = 0;

        Composition composition;
        Composition::Item first;
        first.id = 9;
        first.kind = Composition::ItemKind::Caption;
        first.text = QStringLiteral("打开的字");
        first.colour = QColor(0x12, 0x34, 0x56);
        // Only the outline's colour is compared below, since captionOutline() and the sink deal in
        // colours.
        first.outline = Composition::Outline{Qt::white, 3};
        // Starts as a copy, so the kind carries over and only the fields that differ are set. The
        // copied outline has to be removed with reset().
        Composition::Item second = first;
        second.id = 10;
        second.text = QStringLiteral("第二行");
        second.colour = Qt::black;
        second.outline.reset();
        composition.items << first << second;
        composition.outputSize = {200, -50};
        m_window->showComposition(composition);

        QCOMPARE(m_window->captionText(1), QStringLiteral("打开的字"));
        QCOMPARE(m_window->captionText(2), QStringLiteral("第二行"));
        QCOMPARE(m_window->captionColour(1), QColor(0x12, 0x34, 0x56));
        QCOMPARE(m_window->captionOutline(1), std::optional<QColor>(Qt::white));
        QVERIFY(!m_window->captionOutline(2).has_value());
        // "200px" already reads as 200, so the typed text stays. The height box was empty, which
        // does not equal -50, so that one is filled in.
        QCOMPARE(m_window->widthText(), QStringLiteral("200px"));
        QCOMPARE(m_window->heightText(), QStringLiteral("-50"));
        QCOMPARE(m_calls.size(), 0);
        QCOMPARE(sizesSent, 0);

        // Typing afterwards is sent as before.
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("编辑框1_透明标签1")), QStringLiteral("!"));
        // The silence must last only as long as showComposition() itself. One key gives one call
        // again, with the loaded words and outline in it.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).text, QStringLiteral("打开的字!"));
        QCOMPARE(m_calls.at(0).outline, std::optional<QColor>(Qt::white));
    }

    // Checks the menu's entries, and that a right click asks for the menu without also counting as
    // a press of the button.
    void rightClickOnAPickerOffersTheOutlines()
    {
        m_owner->show();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QStringList texts;
        for (const PopupMenu::Entry &entry : m_window->outlineMenu().entries()) {
            QVERIFY(!entry.separator);
            texts << entry.text;
        }
        // The order matters as well as the words: the keyboard test below reaches the white
        // outline by counting entries.
        QCOMPARE(texts, QStringList({"无描边", "白色描边", "黑色描边", "描边颜色…"}));

        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签2"));
        QSignalSpy requested(picker, &ColorSwatchButton::outlineMenuRequested);
        QSignalSpy clicked(picker, &QAbstractButton::clicked);
        QTest::mouseClick(picker, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(requested.size(), 1);
        // The signal carries a screen position, so the point inside the picker is mapped before
        // comparing.
        QCOMPARE(requested.at(0).at(0).toPoint(), picker->mapToGlobal(QPoint(10, 10)));
        // A right click is not a click: no colour dialog.
        QCOMPARE(clicked.size(), 0);
        QVERIFY(picker->openDialog() == nullptr);
        QTRY_VERIFY(m_window->outlineMenu().window() != nullptr);
        // Closes the popup so that it is not left open when cleanup() deletes the window.
        m_window->outlineMenu().window()->hide();
    }

    void theMenuKeyOffersTheOutlinesBelowThePicker_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Menu") << QKeyCombination(Qt::Key_Menu);
        QTest::newRow("Shift+F10") << QKeyCombination(Qt::ShiftModifier, Qt::Key_F10);
    }

    // Without a mouse position the menu is placed at the picker's lower left corner. The picker is
    // 24 pixels high, so the point is (0, 23), its last row.
    void theMenuKeyOffersTheOutlinesBelowThePicker()
    {
        QFETCH(QKeyCombination, key);
        m_owner->show();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"));
        QSignalSpy requested(picker, &ColorSwatchButton::outlineMenuRequested);
        QTest::keyClick(picker, key.key(), key.keyboardModifiers());
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toPoint(), picker->mapToGlobal(QPoint(0, picker->height() - 1)));
        QTRY_VERIFY(m_window->outlineMenu().window() != nullptr && m_window->outlineMenu().window()->isVisible());
        // The menu takes the arrows and Enter: the second entry is the white outline.
        QWidget *menu = m_window->outlineMenu().window();
        // Two presses of Down reach the second entry, so the menu must open with no entry marked.
        // If the first one were marked already, this would choose the black outline.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(m_window->captionOutline(1), std::optional<QColor>(QColor(Qt::white)));
        // Return was meant for the menu. Had it reached the picker, the colour dialog would be
        // open now.
        QVERIFY(picker->openDialog() == nullptr);
    }

    void enterOnAPickerOpensTheColourDialog()
    {
        m_owner->show();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签2"));
        QTest::keyClick(picker, Qt::Key_Return);
        QTRY_VERIFY(picker->openDialog() != nullptr);
        // Closes the dialog before cleanup() deletes the windows behind it.
        picker->openDialog()->reject();
    }

    // Compares pictures of the same picker without and with the focus, at one pixel near its edge
    // and one well inside the swatch.
    void aPickerWithTheFocusCarriesTheFocusMark()
    {
        m_owner->show();
        m_window->show();
        // A widget has the focus only while its window is active, so being exposed is not enough
        // here.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签2"));
        // Puts the focus elsewhere first. The picker might otherwise hold it already, and the two
        // pictures would be the same.
        control<QLineEdit>(QStringLiteral("编辑框1_透明标签1"))->setFocus();
        const QImage unfocused = picker->grab().toImage();
        picker->setFocus(Qt::TabFocusReason);
        QVERIFY(picker->hasFocus());
        const QImage focused = picker->grab().toImage();
        const qreal ratio = focused.devicePixelRatio();
        // Pictures from grab() are in device pixels, so widget coordinates are scaled first. At a
        // ratio of 2, x = 15 reads pixel 30.
        const auto at = [ratio](const QImage &image, int x, int y) {
            return image.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio)));
        };
        const int middle = picker->height() / 2;
        const QColor mark = Skin().pressed;
        const QColor edge = at(focused, 1, middle);
        // Each channel may differ by up to 39 from the skin's colour, so blending at the edge does
        // not fail the test.
        QVERIFY2(qAbs(edge.red() - mark.red()) < 40 && qAbs(edge.green() - mark.green()) < 40
                     && qAbs(edge.blue() - mark.blue()) < 40,
                 qPrintable(edge.name()));
        // Without this, a picker that showed the mark all the time would pass.
        QVERIFY(at(unfocused, 1, middle) != edge);
        // The swatch is drawn as before.
        QCOMPARE(at(focused, 15, middle), at(unfocused, 15, middle));
    }

    // Spoken name and role for the controls that take the focus. The two labels are not listed.
    // Both pickers are called 颜色, so the name alone does not tell them apart.
    void everyControlIsNamedForAScreenReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("role");
        QTest::newRow("colour 1") << "颜色选择器1_透明标签1" << "颜色" << int(QAccessible::Button);
        QTest::newRow("caption 1") << "编辑框1_透明标签1" << "文字一" << int(QAccessible::EditableText);
        QTest::newRow("colour 2") << "颜色选择器1_透明标签2" << "颜色" << int(QAccessible::Button);
        QTest::newRow("caption 2") << "编辑框1_透明标签2" << "文字二" << int(QAccessible::EditableText);
        QTest::newRow("width") << "编辑框1" << "宽" << int(QAccessible::EditableText);
        QTest::newRow("height") << "编辑框2" << "高" << int(QAccessible::EditableText);
        QTest::newRow("save") << "按钮2" << "保存并复制" << int(QAccessible::Button);
        QTest::newRow("open folder") << "按钮1" << "打开文件夹" << int(QAccessible::Button);
    }

    void everyControlIsNamedForAScreenReader()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        QFETCH(int, role);
        QWidget *widget = control<QWidget>(name);
        // The interface belongs to Qt's accessibility cache and must not be deleted here.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->text(QAccessible::Name), spoken);
        QCOMPARE(int(iface->role()), role);
        // Every one of them is a stop of Tab.
        QVERIFY(widget->focusPolicy() & Qt::TabFocus);
    }

    void tabVisitsTheControlsInTheirOrder()
    {
        m_owner->show();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // The order of the layout, row by row, not of the numbers in the names: 按钮2 comes before
        // 按钮1.
        const QStringList order{QStringLiteral("颜色选择器1_透明标签1"), QStringLiteral("编辑框1_透明标签1"),
                                QStringLiteral("颜色选择器1_透明标签2"), QStringLiteral("编辑框1_透明标签2"),
                                QStringLiteral("编辑框1"),               QStringLiteral("编辑框2"),
                                QStringLiteral("按钮2"),                 QStringLiteral("按钮1")};
        control<QWidget>(order.constFirst())->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, because each Tab
            // moves it on. Seven presses cover the eight controls, and going round to the first
            // again is not tested.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
        }
    }

    void outlineChoicesReachOnlyTheirCaption_data()
    {
        QTest::addColumn<int>("caption");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QColor>("expected");  // invalid: no outline
        QTest::newRow("white on caption 1") << 1 << int(CaptionWindow::WhiteOutline) << QColor(Qt::white);
        QTest::newRow("black on caption 1") << 1 << int(CaptionWindow::BlackOutline) << QColor(Qt::black);
        QTest::newRow("black on caption 2") << 2 << int(CaptionWindow::BlackOutline) << QColor(Qt::black);
        QTest::newRow("none on caption 2") << 2 << int(CaptionWindow::NoOutline) << QColor();
    }

    // Shows the menu for one caption, chooses an entry, and follows the result to the sink, the
    // window's getter and the picker. The other caption must stay without an outline.
    void outlineChoicesReachOnlyTheirCaption()
    {
        QFETCH(int, caption);
        QFETCH(int, entry);
        QFETCH(QColor, expected);
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &c) { record(id, c); });
        // Start from the other outline, so that every row is a change.
        m_window->setCaptionOutline(caption, expected.isValid() ? std::nullopt : std::optional<QColor>(Qt::red));
        // Drops the two calls from wiring and whatever the starting outline sent, so the count
        // below is the menu's alone.
        m_calls.clear();

        // The menu acts on the caption whose picker was right-clicked.
        m_window->showOutlineMenu(caption, QPoint(100, 100));
        m_window->outlineMenu().choose(entry);
        m_window->outlineMenu().window()->hide();

        const int objectId = caption == 1 ? 9 : 10;
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, objectId);
        QCOMPARE(m_calls.at(0).text, QStringLiteral("输入文字"));
        // Presence is compared first, so the optional is dereferenced only when it holds a value.
        QCOMPARE(m_calls.at(0).outline.has_value(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(*m_calls.at(0).outline, expected);
        QCOMPARE(m_window->captionOutline(caption).has_value(), expected.isValid());
        // 3 - caption names the other one: 1 gives 2, and 2 gives 1.
        QVERIFY(!m_window->captionOutline(3 - caption).has_value());
        const auto *picker = control<ColorSwatchButton>(caption == 1 ? QStringLiteral("颜色选择器1_透明标签1")
                                                                     : QStringLiteral("颜色选择器1_透明标签2"));
        QCOMPARE(picker->outlineColor().has_value(), expected.isValid());
    }

    // An outline is part of the caption's state, so later changes to the words and the fill colour
    // must each send it along again.
    void outlineStaysThroughWordsAndColour()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &c) { record(id, c); });
        m_window->chooseOutline(1, CaptionWindow::WhiteOutline);
        m_calls.clear();
        control<QLineEdit>(QStringLiteral("编辑框1_透明标签1"))->setText(QStringLiteral("描边"));
        control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"))->pickColor(Qt::red);
        // setText() counts as one change however many characters it brings, so this is one call
        // for the words and one for the colour.
        QCOMPARE(m_calls.size(), 2);
        QCOMPARE(m_calls.at(0).outline, std::optional<QColor>(Qt::white));
        QCOMPARE(m_calls.at(1).outline, std::optional<QColor>(Qt::white));
        QCOMPARE(m_calls.at(1).text, QStringLiteral("描边"));
        QCOMPARE(m_calls.at(1).colorref, 0x000000FFu);
    }

    void outlineColourDialog()
    {
        m_window->setCaptionSink([this](int id, const CaptionWindow::Caption &c) { record(id, c); });
        m_owner->show();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_calls.clear();

        // This entry opens a dialog instead of setting a colour, so nothing is sent until the
        // dialog is accepted.
        m_window->chooseOutline(2, CaptionWindow::OutlineColour);
        QColorDialog *dialog = m_window->outlineDialog();
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY(dialog->isVisible());
        // Caption 2 has no outline yet, and the dialog then starts from black.
        QCOMPARE(dialog->currentColor(), QColor(Qt::black));
        dialog->setCurrentColor(QColor(255, 200, 0));
        dialog->accept();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).objectId, 10);
        QCOMPARE(m_calls.at(0).outline, std::optional<QColor>(QColor(255, 200, 0)));
        // The fill colour is not touched.
        QCOMPARE(m_calls.at(0).colorref, 0u);

        // A cancelled dialog keeps the outline; the next one starts from it.
        m_window->chooseOutline(2, CaptionWindow::OutlineColour);
        QTRY_VERIFY(m_window->outlineDialog() != nullptr);
        QCOMPARE(m_window->outlineDialog()->currentColor(), QColor(255, 200, 0));
        m_window->outlineDialog()->setCurrentColor(Qt::blue);
        m_window->outlineDialog()->reject();
        // Still the one call from the accepted dialog: blue was tried but never sent.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_window->captionOutline(2), std::optional<QColor>(QColor(255, 200, 0)));
    }

    void pickerShowsTheOutlineAsARing()
    {
        auto *picker = control<ColorSwatchButton>(QStringLiteral("颜色选择器1_透明标签1"));
        // On a white swatch a red ring shows up in the green channel, which drops from 255 to near
        // 0.
        picker->setColor(Qt::white);
        const QImage plain = picker->grab().toImage();
        m_window->setCaptionOutline(1, QColor(Qt::red));
        const QImage ringed = picker->grab().toImage();
        // The ring, 3 px in from the frame, is red; the swatch inside it stays white.
        const qreal ratio = ringed.devicePixelRatio();
        const auto at = [ratio](const QImage &image, int x, int y) {
            return image.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio)));
        };
        const int middle = picker->height() / 2;
        QVERIFY(at(plain, 3, middle).green() > 100);
        // White has full red as well, so this line alone would pass without a ring. The green
        // check after it is what tells the two apart.
        QCOMPARE(at(ringed, 3, middle).red(), 255);
        QVERIFY(at(ringed, 3, middle).green() < 60);
        QCOMPARE(at(ringed, 15, middle), QColor(Qt::white));

        m_window->setCaptionOutline(1, std::nullopt);
        // Compares the whole picture, so removing the outline must leave no trace of the ring.
        QCOMPARE(picker->grab().toImage(), plain);
    }
};

QTEST_MAIN(TestCaptionWindow)
#include "test_caption_window.moc"
