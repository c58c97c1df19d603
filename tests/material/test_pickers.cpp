// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_file.h"
#include "kit/icon_list_box.h"
#include "kit/skin_combo_box.h"
#include "support/test_animations.h"
#include "support/test_pictures.h"
#include "material/material_library.h"
#include "material/pickers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

using Side = MaterialLibrary::Side;

// These two texts are both the entries of the variant combo and the names of the subfolders in a
// body category, so the tests build folder paths from them directly.
const QString kNoFace = QStringLiteral("no face");
const QString kHaveFace = QStringLiteral("have face");

// Writes a small PNG whose bytes are unique to `seed` and returns them.
QByteArray writePng(const QString &path, int seed)
{
    // The size varies with the seed too: seed 100 gives 35 by 29, as 100 % 17 is 15 and 100 % 13
    // is 9. Pictures next to each other in a list therefore differ in shape as well as in colour.
    QImage image(20 + seed % 17, 20 + seed % 13, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
    // The corner pixel carries the seed itself, so bytes differ even where size and hue repeat.
    // Seed 300 is stored as red 44 and green 1. verifySide samples the middle of the picture,
    // which this pixel leaves alone.
    image.setPixel(0, 0, qRgba(seed % 256, seed / 256, 7, 255));
    const QByteArray bytes = TestPictures::png(image);
    // QFile creates a file but not the folders above it, so these have to exist before it is
    // opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return bytes;
}

// Writes the bytes as they are, whatever the name's ending says. Tests use it for text, for GIF
// and WebP data, and for files that merely look like a PNG.
QByteArray writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return bytes;
}

// The four lists and the combo as MainWindow places them, and the pickers on them.
struct Harness
{
    // Library and settings share one run folder. Members are destroyed in reverse order of
    // declaration, so pickers goes first, while the widgets, the settings and the library it was
    // given still exist. Keep it declared last.
    explicit Harness(const QString &runDirectory)
        : library(runDirectory)
        , settings(runDirectory)
    {
        window.resize(1000, 667);
        controls.bodyCategories = list("图标列表框EX1_body类", QRect(22, 111, 56, 513));
        controls.bodyPictures = list("图标列表框EX1_身体", QRect(87, 117, 190, 500));
        controls.facePictures = list("图标列表框EX1_脸型", QRect(719, 117, 190, 500));
        controls.faceCategories = list("图标列表框EX1_face类", QRect(918, 113, 56, 513));
        controls.bodyVariant = new SkinComboBox(&window);
        controls.bodyVariant->setObjectName(QStringLiteral("组合框EX1_身体"));
        controls.bodyVariant->setGeometry(81, 75, 203, 34);
        pickers = std::make_unique<Pickers>(library, settings, controls);
    }

    // The window is the parent and deletes the box, so nothing else may delete it. The name is
    // UTF-8 in the source and has to go through fromUtf8 to keep its Chinese characters.
    IconListBox *list(const char *name, const QRect &place)
    {
        auto *box = new IconListBox(&window);
        box->setObjectName(QString::fromUtf8(name));
        box->setGeometry(place);
        return box;
    }

    // Kept apart from the constructor so that a test can first show the window, save a setting or
    // attach a spy. Picture lists and combo come before the category lists; after the last call
    // the first category of each side is already loaded into its picture list.
    void setUp()
    {
        pickers->setUpBodyPictureListAndVariant();
        pickers->setUpFacePictureList();
        pickers->setUpBodyCategories();
        pickers->setUpFaceCategories();
    }

    // As the user does it: picks the variant in the combo.
    void chooseVariant(const QString &variant)
    {
        SkinComboBox *combo = controls.bodyVariant;
        const int index = combo->findText(variant);
        // The index is set before the signal goes out, so a handler that asks the combo for its
        // text gets the new variant.
        combo->setCurrentIndex(index);
        // In Qt's combo boxes activated stands for the user's own choice and is not raised by
        // setCurrentIndex, so it is emitted by hand here.
        Q_EMIT combo->activated(index);
    }

    // The paths of a side's picture list, in order.
    QStringList paths(Side side) const
    {
        return library.pictures(side);
    }

    // The toasts shown, as their messages.
    QStringList toasts;
    // Has to be called before the action whose message a test expects. The first three arguments
    // are dropped and the message text alone is kept. A toast may arrive after the call that
    // caused it, so several tests wait or process events before they count.
    void catchToasts()
    {
        pickers->setToast([this](int, const QString &, const QString &, const QString &message) { toasts.append(message); });
    }

    MaterialLibrary library;
    SettingsFile settings;
    QWidget window;
    Pickers::Controls controls;
    std::unique_ptr<Pickers> pickers;
};

// Stands in for the desktop's file manager.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    // The addresses in the order they were opened, so a test can check both which folder was asked
    // for and that it was asked for once.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices finds the handler by its name and calls it with the address, so this has to
    // stay an invokable slot that takes one QUrl.
    void openUrl(const QUrl &url) { urls.append(url); }
};

// The thumbnail box of the picture lists (an 85-pixel cell less its inset), at a
// device pixel ratio of 1.
const QSize kBox(79, 79);

}  // namespace

// Each test fills a fresh run folder in init, builds a Harness on it, acts through clicks or
// handler calls, and then compares three views of the same folder: the library's list, the list
// widget and the bytes noted in m_files. Items and categories count from 1 in the library and the
// widgets, while the Qt lists they are compared with count from 0, hence the many "- 1" and "+ 1".
class TestPickers : public QObject
{
    Q_OBJECT

private:
    // A pointer, so that init can replace the folder for each test. Replacing it deletes the old
    // folder with its files, so no Harness may still be using that path.
    std::unique_ptr<QTemporaryDir> m_run;
    // The bytes written, in the order the folder lists them, per folder relative to the run folder.
    QHash<QString, QList<QByteArray>> m_files;

    QString run() const { return m_run->path(); }

    // Pictures named so that creation order, name order and case differ.
    void addPictures(const QString &relativeFolder, int count, int seedBase)
    {
        // Holds name and bytes together until they are sorted, so that each picture's bytes stay
        // with its name.
        QList<QPair<QString, QByteArray>> made;
        for (int i = count - 1; i >= 0; --i) {
            // Even numbers give "P02.png" and odd ones "p03.PNG", counted downwards. For a count
            // of 4 the files are made as p03.PNG, P02.png, p01.PNG, P00.png, so neither creation
            // order nor a comparison that minds case yields the expected list.
            const QString name = (i % 2 == 0 ? QStringLiteral("P%1.png") : QStringLiteral("p%1.PNG"))
                                     .arg(i, 2, 10, QLatin1Char('0'));
            made.append({name, writePng(run() + relativeFolder + QLatin1Char('/') + name, seedBase + i)});
        }
        // The expected order ignores case: P00, p01, P02, p03. Comparing the names as they are
        // would put both capital ones first. This has to match the order the library lists in, or
        // verifySide compares the wrong files.
        std::sort(made.begin(), made.end(), [](const auto &a, const auto &b) {
            return a.first.toUpper() < b.first.toUpper();
        });
        QList<QByteArray> bytes;
        for (const auto &entry : std::as_const(made))
            bytes.append(entry.second);
        // The key is the folder relative to the run folder, with its leading slash, exactly as
        // verifyBody and verifyFace look it up. Files written with writeText or writePng alone are
        // not recorded here.
        m_files[relativeFolder] = bytes;
    }

    // A picture list, the library's list behind it and the thumbnails describe the
    // same pictures: item i hands over the bytes of file i and shows file i's picture.
    static void verifySide(Harness &h, Side side, const QList<QByteArray> &expected)
    {
        // A failed check in this helper ends the helper by default and not the test that called
        // it, so the test goes on to its next step although it is already marked as failed.
        const IconListBox *list = side == Side::Body ? h.controls.bodyPictures : h.controls.facePictures;
        const int n = static_cast<int>(expected.size());
        QCOMPARE(h.library.pictureCount(side), n);
        QCOMPARE(list->count(), n);
        // Thumbnails are asked for first and waited for next. Without waitForIdle the state read
        // below might not be Ready yet.
        h.library.wantThumbnails(side, 1, n, 1, n, kBox, false);
        h.library.thumbnails().waitForIdle();
        for (int i = 1; i <= n; ++i) {
            // Item i is file i - 1 of the expected list. The result is optional: no value means
            // there is no such item, which differs from an item whose bytes are empty.
            const std::optional<QByteArray> bytes = h.library.pickedPictureBytes(side, i);
            QVERIFY(bytes.has_value());
            QVERIFY2(*bytes == expected.at(i - 1), qPrintable(QStringLiteral("bytes of item %1").arg(i)));
            QImage shown;
            QCOMPARE(h.library.thumbnail(side, i, kBox, false, &shown), ThumbnailCache::State::Ready);
            // The file's own picture gives the expected size. A 33 by 25 picture (seed 200)
            // becomes 79 by 59 in the 79 by 79 box: the width is the tighter side, and 79 * 25 /
            // 33 is cut to 59. Small pictures are thus enlarged.
            const QImage own = QImage::fromData(expected.at(i - 1));
            // Drawn at the list's size with the aspect kept, in the file's own colour.
            QCOMPARE(shown.size(), own.size().scaled(kBox, Qt::KeepAspectRatio));
            // Apart from the corner pixel the picture has one colour, so the middle keeps it
            // through the scaling and tells which file the thumbnail came from.
            QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)),
                     QColor(own.pixel(own.width() / 2, own.height() / 2)));
        }
        // One past the end must give no value. This also catches a longer list left over from the
        // category shown before.
        QVERIFY(!h.library.pickedPictureBytes(side, n + 1).has_value());
    }

    // A folder that was never filled has no entry in m_files, and value() then returns an empty
    // list. The same call therefore checks that a missing folder, such as beta's "have face",
    // shows nothing.
    void verifyBody(Harness &h, const QString &folder) { verifySide(h, Side::Body, m_files.value(folder)); }

    void verifyFace(Harness &h, const QString &folder) { verifySide(h, Side::Face, m_files.value(folder)); }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each row of its data, so a test may
    // change or delete files without disturbing the next one.
    void init()
    {
        m_run = std::make_unique<QTemporaryDir>();
        QVERIFY(m_run->isValid());
        // The object lives through all tests, so the notes about the previous folder have to go,
        // or a lookup could return pictures that no longer exist.
        m_files.clear();
        // Body: three categories, created out of order; "beta" lacks its "have face" folder.
        addPictures(QStringLiteral("/cache/body/gamma/no face"), 4, 100);
        addPictures(QStringLiteral("/cache/body/gamma/have face"), 2, 150);
        addPictures(QStringLiteral("/cache/body/Alpha/no face"), 5, 200);
        addPictures(QStringLiteral("/cache/body/Alpha/have face"), 3, 250);
        addPictures(QStringLiteral("/cache/body/beta/no face"), 6, 300);
        // Ignored: a file directly in the body root, a non-png file, a sub-subfolder.
        writeText(run() + QStringLiteral("/cache/body/readme.txt"), "x");
        writeText(run() + QStringLiteral("/cache/body/Alpha/no face/notes.txt"), "x");
        writePng(run() + QStringLiteral("/cache/body/Alpha/no face/deeper/x.png"), 999);
        // Face: two categories, one of them hidden.
        addPictures(QStringLiteral("/cache/face/smile"), 7, 400);
        // The dot sorts before letters, so ".extra" is face category 1 and "smile" is category 2.
        // The tests that click face category 2 rely on this.
        addPictures(QStringLiteral("/cache/face/.extra"), 2, 500);
        QDir().mkpath(run() + QStringLiteral("/config"));
    }

    void setUpListsCategoriesAndLoadsTheFirstOfEach()
    {
        Harness h(run());
        // Attached before setUp, so a picture handed over while the lists are being filled would
        // be counted.
        QSignalSpy bodyPicked(h.pickers.get(), &Pickers::bodyPicturePicked);
        h.setUp();

        // Sorted without regard to case. The folders were made with gamma first, and a comparison
        // that minds case could not be told from this one by these names alone, which is why the
        // picture names mix cases.
        const QStringList bodyNames{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
        QCOMPARE(h.library.categoryNames(Side::Body), bodyNames);
        QCOMPARE(h.library.categoryCount(Side::Body), 3);
        QCOMPARE(h.controls.bodyCategories->count(), 3);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(h.controls.bodyCategories->itemText(i, 1), bodyNames.at(i - 1));
        const QStringList faceNames{QStringLiteral(".extra"), QStringLiteral("smile")};
        QCOMPARE(h.library.categoryNames(Side::Face), faceNames);
        QCOMPARE(h.library.categoryCount(Side::Face), 2);
        QCOMPARE(h.controls.faceCategories->count(), 2);

        // The cell sizes are set by Pickers and not by the widgets' geometry: both category lists
        // are 56 wide here, yet the face side uses cells of 50.
        QCOMPARE(h.controls.bodyPictures->itemWidth(), 85);
        QCOMPARE(h.controls.bodyPictures->itemHeight(), 85);
        QCOMPARE(h.controls.bodyCategories->itemWidth(), 56);
        QCOMPARE(h.controls.faceCategories->itemWidth(), 50);
        QCOMPARE(h.controls.bodyVariant->count(), 2);
        QCOMPARE(h.controls.bodyVariant->itemTextAt(1), kNoFace);
        QCOMPARE(h.controls.bodyVariant->itemTextAt(2), kHaveFace);

        verifyBody(h, QStringLiteral("/cache/body/Alpha/no face"));
        verifyFace(h, QStringLiteral("/cache/face/.extra"));
        // Nothing counts as selected yet, although the first category is loaded and marked. The
        // number becomes 1 with the first click or variant change, as variantAndCategoryRules
        // shows.
        QCOMPARE(h.library.selectedBodyCategory(), 0);
        // The categories shown are marked as chosen.
        QCOMPARE(h.controls.bodyCategories->currentItem(), 1);
        QCOMPARE(h.controls.faceCategories->currentItem(), 1);
        // Filling the lists hands nothing to the canvas.
        QCOMPARE(bodyPicked.count(), 0);
    }

    void itemsAreNamedForAScreenReaderByCategoryAndFileName()
    {
        Harness h(run());
        h.setUp();
        // Reads the names back through the widget, item by item from 1, so what is compared is
        // what the list itself reports and not the library's copy.
        const auto names = [](const IconListBox *list) {
            QStringList result;
            for (int i = 1; i <= list->count(); ++i)
                result.append(list->itemName(i));
            return result;
        };
        QCOMPARE(names(h.controls.bodyCategories),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
        QCOMPARE(names(h.controls.bodyPictures),
                 (QStringList{QStringLiteral("P00.png"), QStringLiteral("p01.PNG"), QStringLiteral("P02.png"),
                              QStringLiteral("p03.PNG"), QStringLiteral("P04.png")}));
        // The names follow the list when another category is shown.
        h.pickers->bodyCategoryClicked(3);
        // gamma has four pictures where Alpha had five, so this reload makes the list shorter.
        QCOMPARE(names(h.controls.bodyPictures),
                 (QStringList{QStringLiteral("P00.png"), QStringLiteral("p01.PNG"), QStringLiteral("P02.png"),
                              QStringLiteral("p03.PNG")}));
        // Item 5 existed in the previous category. An empty name shows that nothing of the longer
        // list is left behind.
        QCOMPARE(h.controls.bodyPictures->itemName(5), QString());
    }

    void manyCategoriesAreAllListed()
    {
        // Twelve more categories make 15 with the three from init. Their names sort after Alpha,
        // so Alpha stays the first one. They are written before the Harness is set up, as that is
        // when the folders are listed.
        for (int i = 1; i <= 12; ++i)
            addPictures(QStringLiteral("/cache/body/extra %1/no face").arg(i), 1, 600 + i);
        Harness h(run());
        h.setUp();
        QCOMPARE(h.library.categoryCount(Side::Body), 15);
        QCOMPARE(h.controls.bodyCategories->count(), 15);
        verifyBody(h, QStringLiteral("/cache/body/Alpha/no face"));
    }

    void emptyRunFolderLeavesEverythingEmpty()
    {
        // A folder of its own and not the one init filled: it has no cache folder at all, so there
        // are no roots to list categories from.
        QTemporaryDir empty;
        Harness h(empty.path());
        h.setUp();
        QCOMPARE(h.controls.bodyCategories->count(), 0);
        QCOMPARE(h.controls.faceCategories->count(), 0);
        QCOMPARE(h.controls.bodyPictures->count(), 0);
        QCOMPARE(h.controls.facePictures->count(), 0);
        QCOMPARE(h.library.categoryCount(Side::Body), 0);
        // Changing the variant does nothing, and nothing breaks.
        h.chooseVariant(kHaveFace);
        QCOMPARE(h.controls.bodyPictures->count(), 0);
        // With no category to fall back on the selection stays 0, while with categories the same
        // variant change would have selected the first.
        QCOMPARE(h.library.selectedBodyCategory(), 0);
        // The combo still keeps the user's choice, even though there was nothing to load.
        QCOMPARE(h.controls.bodyVariant->text(), kHaveFace);
    }

    void savedVariantIsRestored_data()
    {
        QTest::addColumn<bool>("writeKey");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("shown");
        // The first row leaves the key out and the second writes it empty. Both read back as an
        // empty text and show "no face".
        QTest::newRow("no settings key") << false << QString() << kNoFace;
        QTest::newRow("empty") << true << QString() << kNoFace;
        QTest::newRow("no face") << true << kNoFace << kNoFace;
        QTest::newRow("have face") << true << kHaveFace << kHaveFace;
        // Whatever is neither empty nor exactly "no face" shows as "have face". The next row
        // proves the comparison minds case: "No Face" is such other text.
        QTest::newRow("any other text") << true << QStringLiteral("abc") << kHaveFace;
        QTest::newRow("case matters") << true << QStringLiteral("No Face") << kHaveFace;
    }

    void savedVariantIsRestored()
    {
        QFETCH(bool, writeKey);
        QFETCH(QString, saved);
        QFETCH(QString, shown);
        // Written through a separate SettingsFile before the Harness exists, so the value has to
        // come back from what was stored in the run folder.
        if (writeKey)
            SettingsFile(run()).write(SettingsFile::kComboSection, SettingsFile::kBodyKey, saved);
        Harness h(run());
        // Restoring the variant is not the user's choice, so it must not be announced as a change.
        // The spy has to be there before setUp does the restoring.
        QSignalSpy changed(h.controls.bodyVariant, &SkinComboBox::selectionChanged);
        h.setUp();
        // The library keeps the text as it was saved, while the combo shows one of its two
        // entries: for "abc" these are "abc" and "have face".
        QCOMPARE(h.library.savedBodyVariant(), saved);
        QCOMPARE(h.controls.bodyVariant->text(), shown);
        QCOMPARE(changed.count(), 0);
        // Whatever was restored, start shows the first category without a face ...
        verifyBody(h, QStringLiteral("/cache/body/Alpha/no face"));
        // ... and the restored variant applies from the first category click on.
        h.controls.bodyCategories->itemClicked(1);
        // The click goes through the list and not straight to the handler, so the connection
        // Pickers made is tested as well. For a saved "abc" the folder is Alpha/have face.
        verifyBody(h, QStringLiteral("/cache/body/Alpha/") + shown);
    }

    void variantAndCategoryRules_data()
    {
        // Steps: "cat:<n>" clicks body category n, "variant:<text>" picks a variant.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shownFolder");
        QTest::addColumn<int>("selected");
        // At the start no category is selected, so the change of variant takes the first one, and
        // from then on it counts as selected: 0 becomes 1.
        QTest::newRow("variant right after start reloads the first category")
            << QStringList{QStringLiteral("variant:have face")} << QStringLiteral("/cache/body/Alpha/have face") << 1;
        QTest::newRow("later variant changes keep the first category")
            << QStringList{QStringLiteral("variant:have face"), QStringLiteral("variant:no face"),
                           QStringLiteral("variant:have face")}
            << QStringLiteral("/cache/body/Alpha/have face") << 1;
        QTest::newRow("category click uses the combo's variant")
            << QStringList{QStringLiteral("variant:have face"), QStringLiteral("cat:3")}
            << QStringLiteral("/cache/body/gamma/have face") << 3;
        QTest::newRow("variant change reloads the clicked category")
            << QStringList{QStringLiteral("cat:3"), QStringLiteral("variant:have face")}
            << QStringLiteral("/cache/body/gamma/have face") << 3;
        // beta has no such folder, so nothing is listed, but the category stays selected. The next
        // row depends on that: going back to "no face" reloads beta and not Alpha.
        QTest::newRow("missing have-face folder empties the list")
            << QStringList{QStringLiteral("cat:2"), QStringLiteral("variant:have face")}
            << QStringLiteral("/cache/body/beta/have face") << 2;
        QTest::newRow("and no face fills it again")
            << QStringList{QStringLiteral("cat:2"), QStringLiteral("variant:have face"),
                           QStringLiteral("variant:no face")}
            << QStringLiteral("/cache/body/beta/no face") << 2;
        // There are three categories, so 9 and 0 both miss. The list, the folder and the selection
        // from the click on 3 have to survive them.
        QTest::newRow("a click outside the list changes nothing")
            << QStringList{QStringLiteral("cat:3"), QStringLiteral("cat:9"), QStringLiteral("cat:0")}
            << QStringLiteral("/cache/body/gamma/no face") << 3;
    }

    void variantAndCategoryRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shownFolder);
        QFETCH(int, selected);
        Harness h(run());
        h.setUp();
        for (const QString &step : std::as_const(steps)) {
            // The prefixes are cut off by length: "cat:" is 4 characters and "variant:" is 8, so
            // "cat:3" gives 3. A step with any other prefix would be taken for a variant.
            if (step.startsWith(QStringLiteral("cat:")))
                h.pickers->bodyCategoryClicked(step.mid(4).toInt());
            else
                h.chooseVariant(step.mid(8));
        }
        verifyBody(h, shownFolder);
        QCOMPARE(h.library.selectedBodyCategory(), selected);
        // The face side was never touched.
        verifyFace(h, QStringLiteral("/cache/face/.extra"));
    }

    void faceClicksLeaveTheBodySideAlone()
    {
        Harness h(run());
        h.setUp();
        // Moves the body side away from its starting state first. Otherwise a face click that
        // wrongly reset the body to its first category would go unnoticed.
        h.pickers->bodyCategoryClicked(3);
        const QStringList bodyFiles = h.paths(Side::Body);
        // Mouse events of a scrolling widget arrive at its viewport, and itemRect is used as a
        // position in it. Item 2 is "smile".
        QTest::mouseClick(h.controls.faceCategories->viewport(), Qt::LeftButton, {},
                          h.controls.faceCategories->itemRect(2).center());
        verifyFace(h, QStringLiteral("/cache/face/smile"));
        QCOMPARE(h.paths(Side::Body), bodyFiles);
        verifyBody(h, QStringLiteral("/cache/body/gamma/no face"));
        QCOMPARE(h.library.selectedBodyCategory(), 3);
    }

    void userClicksReachTheCategoryHandlers()
    {
        Harness h(run());
        h.window.show();
        // Waits until the window is really on screen, so that the click meets a laid-out list.
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        QTest::mouseClick(h.controls.bodyCategories->viewport(), Qt::LeftButton, {},
                          h.controls.bodyCategories->itemRect(2).center());
        // One click has to move three things together: the library's selection, the mark in the
        // list and the pictures loaded.
        QCOMPARE(h.library.selectedBodyCategory(), 2);
        QCOMPARE(h.controls.bodyCategories->currentItem(), 2);
        verifyBody(h, QStringLiteral("/cache/body/beta/no face"));
    }

    void aPictureClickHandsOverThatFilesBytes()
    {
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        QSignalSpy bodyPicked(h.pickers.get(), &Pickers::bodyPicturePicked);
        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePicturePicked);
        // Reload another category, then click its third picture.
        h.pickers->bodyCategoryClicked(2);
        // Choosing a category only fills the list. The two zero counts below make sure that a
        // reload is never taken for a pick.
        h.pickers->faceCategoryClicked(2);
        QCOMPARE(bodyPicked.count(), 0);
        QCOMPARE(facePicked.count(), 0);

        QTest::mouseClick(h.controls.bodyPictures->viewport(), Qt::LeftButton, {},
                          h.controls.bodyPictures->itemRect(3).center());
        QCOMPARE(bodyPicked.count(), 1);
        // The signal carries the item number first and the file's bytes second.
        const int item = bodyPicked.first().at(0).toInt();
        QCOMPARE(item, 3);
        // Item 3 is index 2 of beta's list, not of Alpha's, which was loaded before. A pick that
        // used the old list would hand over other bytes, as each picture has its own.
        QCOMPARE(bodyPicked.first().at(1).toByteArray(), m_files.value(QStringLiteral("/cache/body/beta/no face")).at(2));
        QCOMPARE(h.library.pickedPictureBytes(Side::Body, item), bodyPicked.first().at(1).toByteArray());

        QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                          h.controls.facePictures->itemRect(7).center());
        QCOMPARE(facePicked.count(), 1);
        // "smile" has seven pictures, so item 7 is the last one, index 6, and item 8 below is the
        // first that does not exist.
        QCOMPARE(facePicked.first().at(0).toInt(), 7);
        QCOMPARE(facePicked.first().at(1).toByteArray(), m_files.value(QStringLiteral("/cache/face/smile")).at(6));
        // The face pick must not have raised the body signal as well.
        QCOMPARE(bodyPicked.count(), 1);
        QVERIFY(!h.library.pickedPictureBytes(Side::Face, 8).has_value());
    }

    void aPngThatIsNotAPictureIsListedWithoutOne()
    {
        const QString folder = run() + QStringLiteral("/cache/face/smile");
        // Compared without case, "P03b broken.png" comes after "p03.PNG", as the dot sorts before
        // the letter, and before "P04.png". That makes it item 5.
        const QByteArray fake = writeText(folder + QStringLiteral("/P03b broken.png"), "not a picture");
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        h.pickers->faceCategoryClicked(2);
        // Listed right after p03.PNG: the fifth item.
        QCOMPARE(h.controls.facePictures->count(), 8);
        QCOMPARE(h.library.pictureCount(Side::Face), 8);
        QCOMPARE(h.library.pickedPictureBytes(Side::Face, 5), fake);
        h.library.wantThumbnails(Side::Face, 1, 8, 1, 8, kBox, false);
        h.library.thumbnails().waitForIdle();
        // Empty means the attempt was made and gave no picture. Its neighbours 4 and 6 are Ready,
        // so one bad file neither stops the others nor shifts them.
        QCOMPARE(h.library.thumbnail(Side::Face, 5, kBox, false, nullptr), ThumbnailCache::State::Empty);
        QCOMPARE(h.library.thumbnail(Side::Face, 4, kBox, false, nullptr), ThumbnailCache::State::Ready);
        QCOMPARE(h.library.thumbnail(Side::Face, 6, kBox, false, nullptr), ThumbnailCache::State::Ready);

        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePicturePicked);
        QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                          h.controls.facePictures->itemRect(5).center());
        QCOMPARE(facePicked.count(), 1);
        // The pick is still announced, with the file's bytes unchanged. Whether they can be drawn
        // is left to the receiver.
        QCOMPARE(facePicked.first().at(0).toInt(), 5);
        QCOMPARE(facePicked.first().at(1).toByteArray(), fake);
    }

    // A picked file that is no usable picture still goes to the canvas (which
    // places nothing visible for it), and a toast names it and says why; a
    // good picture next to it is picked without one.
    void aDamagedPictureIsNamedInAToastWhenPicked_data()
    {
        QTest::addColumn<QString>("fixture");
        // A part of the message that has to appear in the toast. An empty reason marks the one row
        // that must raise no toast.
        QTest::addColumn<QString>("reason");
        QTest::newRow("bad CRC") << QStringLiteral("xcsn0g01.png") << QStringLiteral("数据不完整");
        QTest::newRow("bad header") << QStringLiteral("xhdn0g08.png") << QStringLiteral("数据不完整");
        QTest::newRow("no image data") << QStringLiteral("xdtn0g01.png") << QStringLiteral("不是能用的图片");
        QTest::newRow("good") << QStringLiteral("basn3p02.png") << QString();
    }

    void aDamagedPictureIsNamedInAToastWhenPicked()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, reason);
        // The fixtures' folder is a string literal set by the build and joined to the path at
        // compile time, so the test does not depend on the folder it is started in.
        QFile source(QStringLiteral(PELMORA_FIXTURES_DIR "/pngsuite/") + fixture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Named to list fifth in the face category, after p03.PNG.
        const QString name = QStringLiteral("P03b ") + fixture;
        const QByteArray bytes
            = writeText(run() + QStringLiteral("/cache/face/smile/") + name, source.readAll());
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        // Set before the click, as a toast raised without a receiver here could not be counted.
        h.catchToasts();
        h.pickers->faceCategoryClicked(2);
        QCOMPARE(h.library.pickedPictureBytes(Side::Face, 5), bytes);

        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePicturePicked);
        QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                          h.controls.facePictures->itemRect(5).center());
        QCOMPARE(facePicked.count(), 1);
        QCOMPARE(facePicked.first().at(1).toByteArray(), bytes);
        // The good fixture takes the same path up to this point, so its silence shows that the
        // toast comes from the damage and not from the picking.
        if (reason.isEmpty()) {
            QVERIFY2(h.toasts.isEmpty(), qPrintable(h.toasts.join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(h.toasts.size(), 1);
        QVERIFY2(h.toasts.first().contains(reason), qPrintable(h.toasts.first()));
        // The message opens with the file's name in corner brackets. "P03b" is the part that all
        // the fixture names share.
        QVERIFY2(h.toasts.first().startsWith(QStringLiteral("「P03b")), qPrintable(h.toasts.first()));
    }

    // GIF and WebP are listed beside the PNGs, by name and in the one order;
    // other pictures are not. Their thumbnails are their first frames, and a
    // pick hands over the file's bytes as they are, so an animation stays one.
    void gifAndWebpAreListedBesideThePngs()
    {
        const QString folder = run() + QStringLiteral("/cache/face/smile");
        // Two frames of different colours, so that a red thumbnail proves it was made from the
        // first frame and not the last.
        const QList<QColor> frames{Qt::red, Qt::green};
        const QByteArray gif = writeText(folder + QStringLiteral("/p02a moving.gif"),
                                         TestAnimations::gif(QSize(30, 20), frames));
        const QByteArray webp = writeText(folder + QStringLiteral("/p05 wave.WEBP"),
                                          TestAnimations::webp(QSize(20, 30), frames));
        // The mixed case of the ending must not matter. Its name starts with "a", before "p", so
        // it becomes the first item.
        const QByteArray stillGif = writeText(folder + QStringLiteral("/a still.Gif"),
                                              TestAnimations::still(QSize(10, 10), Qt::blue, "gif"));
        // From here on four entries that must stay out of the list: two other picture formats, a
        // text file with ".gif" inside its name, and a folder whose name ends in ".gif".
        writeText(folder + QStringLiteral("/p02b photo.jpg"), TestAnimations::still(QSize(10, 10), Qt::red, "jpeg"));
        writeText(folder + QStringLiteral("/p02c plain.bmp"), TestAnimations::still(QSize(10, 10), Qt::red, "bmp"));
        writeText(folder + QStringLiteral("/p02d notes.gif.txt"), "x");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/p02e folder.gif")));

        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        h.pickers->faceCategoryClicked(2);
        QStringList names;
        for (const QString &path : h.paths(Side::Face))
            names.append(QFileInfo(path).fileName());
        const QList<QByteArray> pngs = m_files.value(QStringLiteral("/cache/face/smile"));
        // Seven PNGs from init and the three animations or stills make ten names.
        QCOMPARE(names.size(), pngs.size() + 3);
        QCOMPARE(names.at(0), QStringLiteral("a still.Gif"));
        // Without case, "P02.PNG" comes before "P02A MOVING.GIF", as the dot sorts before the
        // letter.
        QCOMPARE(names.indexOf(QStringLiteral("p02a moving.gif")), names.indexOf(QStringLiteral("P02.png")) + 1);
        // Here the order turns round: a space sorts before a dot, so "p05 wave.WEBP" stands in
        // front of "p05.PNG".
        QCOMPARE(names.indexOf(QStringLiteral("p05 wave.WEBP")), names.indexOf(QStringLiteral("p05.PNG")) - 1);
        QCOMPARE(h.controls.facePictures->count(), names.size());

        // Index to item number. The ten names put the moving GIF at item 5 and the WebP at item 8.
        const int moving = int(names.indexOf(QStringLiteral("p02a moving.gif"))) + 1;
        const int wave = int(names.indexOf(QStringLiteral("p05 wave.WEBP"))) + 1;
        h.library.wantThumbnails(Side::Face, 1, int(names.size()), 1, int(names.size()), kBox, false);
        h.library.thumbnails().waitForIdle();
        const QList<std::pair<int, QColor>> thumbnails{{1, QColor(Qt::blue)}, {moving, QColor(Qt::red)},
                                                       {wave, QColor(Qt::red)}};
        for (const auto &[item, colour] : thumbnails) {
            QImage shown;
            QCOMPARE(h.library.thumbnail(Side::Face, item, kBox, false, &shown), ThumbnailCache::State::Ready);
            QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), colour);
        }

        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePicturePicked);
        // Three picks in a row, none of them in list order. last() reads the newest signal, and
        // the item number is compared first, so a click that missed would not pass on an older
        // one.
        for (const auto &[item, bytes] : QList<std::pair<int, QByteArray>>{{moving, gif}, {wave, webp}, {1, stillGif}}) {
            QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                              h.controls.facePictures->itemRect(item).center());
            QCOMPARE(facePicked.last().at(0).toInt(), item);
            QCOMPARE(facePicked.last().at(1).toByteArray(), bytes);
        }
    }

    void aFileGoneSinceTheListingKeepsItsPlaceWithEmptyBytes()
    {
        const QString folder = run() + QStringLiteral("/cache/face/smile");
        // A dangling link, a FIFO and a link to a device are not material: not listed.
        QVERIFY(QFile::link(run() + QStringLiteral("/nowhere.png"), folder + QStringLiteral("/P00a.png")));
        // Opening a FIFO that has no writer blocks, and /dev/zero never comes to an end. A listing
        // or a thumbnail that went by the name alone would hang here, so the kind of file has to
        // be checked before it is opened.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/P00b.png")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/P00c.png")));
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        h.pickers->faceCategoryClicked(2);
        // Still exactly the seven pictures from init, so none of the three extra entries was
        // listed. This also makes their thumbnails at kBox, which matters below.
        verifyFace(h, QStringLiteral("/cache/face/smile"));

        // The second file goes, and the fourth becomes a FIFO, after the listing.
        QVERIFY(QFile::remove(h.library.pictures(Side::Face).at(1)));
        // Index 3 is item 4. The path is kept in a variable because the file is removed and then
        // made anew as a FIFO under the same name.
        const QString fourth = h.library.pictures(Side::Face).at(3);
        QVERIFY(QFile::remove(fourth));
        QCOMPARE(::mkfifo(QFile::encodeName(fourth).constData(), 0600), 0);
        // An item with empty bytes, not a missing value: the place in the list is kept, so the
        // items after it keep their numbers.
        QCOMPARE(h.library.pickedPictureBytes(Side::Face, 2), QByteArray());
        QCOMPARE(h.library.pickedPictureBytes(Side::Face, 4), QByteArray());
        // Item 3 lies between the two lost files and still gives its own bytes, so the numbers
        // have not moved.
        QCOMPARE(h.library.pickedPictureBytes(Side::Face, 3), m_files.value(QStringLiteral("/cache/face/smile")).at(2));
        // Shown as items without a picture once their thumbnails are made afresh.
        const QSize other(40, 40);
        // Another size than kBox on purpose. The thumbnails at 79 by 79 were made while the files
        // still existed and would be found again, whereas 40 by 40 has to be made from the files
        // as they are now.
        h.library.wantThumbnails(Side::Face, 1, 7, 1, 7, other, false);
        h.library.thumbnails().waitForIdle();
        QCOMPARE(h.library.thumbnail(Side::Face, 2, other, false, nullptr), ThumbnailCache::State::Empty);
        QCOMPARE(h.library.thumbnail(Side::Face, 4, other, false, nullptr), ThumbnailCache::State::Empty);
        QCOMPARE(h.library.thumbnail(Side::Face, 3, other, false, nullptr), ThumbnailCache::State::Ready);
        // A click on it hands over empty bytes, as for a file that is no picture.
        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePicturePicked);
        QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                          h.controls.facePictures->itemRect(4).center());
        QCOMPARE(facePicked.count(), 1);
        QCOMPARE(facePicked.first().at(0).toInt(), 4);
        QVERIFY(facePicked.first().at(1).toByteArray().isEmpty());
    }

    void aPictureClickWithoutAnEntryHandsNothingOver_data()
    {
        QTest::addColumn<bool>("body");
        QTest::addColumn<int>("item");
        QTest::newRow("body 0") << true << 0;
        // Alpha's "no face" folder has five pictures and ".extra" has two, so 6 and 3 are each the
        // first number past the end.
        QTest::newRow("body past the end") << true << 6;
        QTest::newRow("face past the end") << false << 3;
        QTest::newRow("face negative") << false << -1;
    }

    void aPictureClickWithoutAnEntryHandsNothingOver()
    {
        QFETCH(bool, body);
        QFETCH(int, item);
        Harness h(run());
        h.setUp();
        QSignalSpy bodyPicked(h.pickers.get(), &Pickers::bodyPicturePicked);
        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePicturePicked);
        // Calls the handlers directly, since a mouse cannot hit an item that does not exist.
        body ? h.pickers->bodyPictureClicked(item) : h.pickers->facePictureClicked(item);
        QCOMPARE(bodyPicked.count() + facePicked.count(), 0);
        // A real item still hands over.
        body ? h.pickers->bodyPictureClicked(1) : h.pickers->facePictureClicked(1);
        // The refused number must not leave the handler unable to serve the next click.
        QCOMPARE(bodyPicked.count() + facePicked.count(), 1);
    }

    void aClickDuringALoadLeavesConsistentLists_data()
    {
        QTest::addColumn<int>("ticksBeforeClick");
        QTest::newRow("first pump") << 1;
        QTest::newRow("middle of the listing") << 3;
    }

    void aClickDuringALoadLeavesConsistentLists()
    {
        QFETCH(int, ticksBeforeClick);
        Harness h(run());
        h.setUp();
        // A zero timer stands for the user: while category 2 (six files) is being
        // listed, it clicks category 3, whose load then runs inside the first. Each
        // tick takes a few milliseconds, as a busy window does, so the listing pumps
        // again after the next file.
        int ticks = 0;
        bool clicked = false;
        // Stays false once it was false, so one moment of disagreement between library and widget
        // during the load is enough to fail the test.
        bool consistentMeanwhile = true;
        QTimer user;
        user.setInterval(0);
        // The tick can run only when the load lets events through, because bodyCategoryClicked(2)
        // is called directly and no event loop runs around it.
        connect(&user, &QTimer::timeout, &user, [&] {
            consistentMeanwhile = consistentMeanwhile
                                  && h.library.pictureCount(Side::Body) == h.controls.bodyPictures->count();
            QThread::msleep(6);
            if (++ticks == ticksBeforeClick && !clicked) {
                clicked = true;
                // Stopped before the second click, as that load lets events through too and the
                // timer would otherwise tick on inside it.
                user.stop();
                h.pickers->bodyCategoryClicked(3);
            }
        });
        user.start();
        h.pickers->bodyCategoryClicked(2);
        user.stop();
        // Makes sure the second click really fell inside the first load. If the listing let no
        // events through, the rest of the test would check two plain loads or one.
        QVERIFY(clicked);
        QVERIFY(consistentMeanwhile);
        // The later click wins; the overtaken load left nothing behind.
        verifyBody(h, QStringLiteral("/cache/body/gamma/no face"));
        // The outer load for category 2 returns last, yet it must not put its own number or its
        // six files back over the four of gamma.
        QCOMPARE(h.library.selectedBodyCategory(), 3);
    }

    void aFaceClickDuringABodyLoadLoadsBoth()
    {
        Harness h(run());
        h.setUp();
        bool clicked = false;
        // Fires the first time events are processed, which here happens inside the body load that
        // follows.
        QTimer::singleShot(0, &h.window, [&] {
            clicked = true;
            h.pickers->faceCategoryClicked(2);
        });
        h.pickers->bodyCategoryClicked(2);
        QVERIFY(clicked);
        // Unlike two clicks on the same side, these do not overtake each other: each side finishes
        // its own load.
        verifyBody(h, QStringLiteral("/cache/body/beta/no face"));
        verifyFace(h, QStringLiteral("/cache/face/smile"));
    }

    void thumbnailsAreMadeForWhatIsShownAndHeldWithinTheBudget()
    {
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        // Painting asks for the items shown; their thumbnails arrive and are shown.
        h.controls.bodyPictures->viewport()->repaint();
        // Thumbnails are made in the background, so the state is asked for repeatedly until it is
        // Ready or the wait runs out.
        QTRY_VERIFY(h.library.thumbnail(Side::Body, 1, kBox, false, nullptr) == ThumbnailCache::State::Ready);
        // Changes categories many times without waiting for the thumbnails in between, so requests
        // for lists already replaced pile up. The last round is 49: 1 + 49 % 3 is 2 (beta) and 1 +
        // 49 % 2 is 2 ("smile"), which the checks at the end expect.
        for (int round = 0; round < 50; ++round) {
            h.pickers->bodyCategoryClicked(1 + round % 3);
            h.pickers->faceCategoryClicked(1 + round % 2);
            h.controls.bodyPictures->viewport()->repaint();
            h.controls.facePictures->viewport()->repaint();
        }
        h.library.thumbnails().waitForIdle();
        // Read after waitForIdle, when no thumbnail is still being made that could change the sum.
        QVERIFY(h.library.thumbnails().usedBytes() <= h.library.thumbnails().budgetBytes());
        verifyBody(h, QStringLiteral("/cache/body/beta/no face"));
        verifyFace(h, QStringLiteral("/cache/face/smile"));
    }

    void listsOutlivingTheBinderShowNoPictures()
    {
        Harness h(run());
        h.setUp();
        // The exit routine destroys the binder and the library while windows may still paint.
        h.pickers.reset();
        // The lists must let go of their picture source when Pickers is destroyed. If they kept
        // the pointer, the repaint below would reach into freed memory.
        QVERIFY(h.controls.bodyPictures->pictureSource() == nullptr);
        QVERIFY(h.controls.facePictures->pictureSource() == nullptr);
        h.controls.bodyPictures->viewport()->repaint();
        // The number of items stays as it was, five from Alpha's "no face" folder. Just the
        // pictures are gone.
        QCOMPARE(h.controls.bodyPictures->count(), 5);
    }

    void droppedPicturesGoIntoTheFolderTheListShows_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("folder");
        // The variant is left empty because the face side has none; the test does not read it for
        // this row.
        QTest::newRow("face category") << int(Side::Face) << QString() << QStringLiteral("/cache/face/smile");
        QTest::newRow("body, no face") << int(Side::Body) << kNoFace << QStringLiteral("/cache/body/beta/no face");
        // beta has no "have face" folder yet: it is made.
        QTest::newRow("body, have face") << int(Side::Body) << kHaveFace << QStringLiteral("/cache/body/beta/have face");
    }
    void droppedPicturesGoIntoTheFolderTheListShows()
    {
        QFETCH(int, side);
        QFETCH(QString, variant);
        QFETCH(QString, folder);
        Harness h(run());
        h.setUp();
        h.catchToasts();
        if (side == int(Side::Face)) {
            h.pickers->faceCategoryClicked(2);
        } else {
            // The variant is chosen first and the category second, so beta is loaded once more
            // with the wanted variant and is the folder shown when the drop comes.
            h.chooseVariant(variant);
            h.pickers->bodyCategoryClicked(2);
        }
        const Side which = Side(side);
        // Seven for "smile", six for beta without a face and 0 for the folder that does not exist
        // yet, so the checks below are written relative to it.
        const int before = h.library.pictureCount(which);

        // A folder outside the run folder, so the copy cannot be mistaken for its source. It has
        // to live until picturesAdded has come.
        QTemporaryDir sources;
        const QByteArray mine = writePng(sources.filePath(QStringLiteral("mine.png")), 77);
        // Has a PNG's name but not its content, so it must be refused by what is in it.
        writeText(sources.filePath(QStringLiteral("notes.png")), "no picture");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(sources.filePath(QStringLiteral("mine.png"))),
                      QUrl::fromLocalFile(sources.filePath(QStringLiteral("notes.png")))});
        QSignalSpy added(h.pickers.get(), &Pickers::picturesAdded);
        h.pickers->addDroppedPictures(which, data);
        // The drop may finish after the call returns, so the signal is waited for. Its second
        // argument is the number of pictures added: 1 of the 2 files.
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(1).toInt(), 1);

        const QString copy = run() + folder + QStringLiteral("/mine.png");
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The copy is byte for byte the source and is not written anew as another PNG.
        QCOMPARE(file.readAll(), mine);
        // The list shows the new picture at once, in its sorted place.
        QCOMPARE(h.library.pictureCount(which), before + 1);
        QVERIFY(h.library.pictures(which).contains(copy));
        const IconListBox *list = which == Side::Body ? h.controls.bodyPictures : h.controls.facePictures;
        // The widget has to follow the library, or the items would show the pictures of their
        // neighbours.
        QCOMPARE(list->count(), before + 1);
        // The refused file is explained.
        QTRY_COMPARE(h.toasts.size(), 1);
        QVERIFY(h.toasts.first().contains(QStringLiteral("notes.png")));
    }

    void withoutAWritableCacheNothingChanges()
    {
        Harness h(run());
        h.setUp();
        h.catchToasts();
        // Removed after setUp, so the lists are still filled from a folder that is gone when the
        // drop and the new category come.
        QVERIFY(QDir(run() + QStringLiteral("/cache")).removeRecursively());
        QTemporaryDir sources;
        writePng(sources.filePath(QStringLiteral("mine.png")), 5);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(sources.filePath(QStringLiteral("mine.png")))});
        h.pickers->addDroppedPictures(Side::Face, data);
        QVERIFY(!h.pickers->createCategory(Side::Body, QStringLiteral("new")));
        // One toast for the drop and one for the category. Both have to name the cache folder,
        // whichever way the attempt failed.
        QTRY_COMPARE(h.toasts.size(), 2);
        for (const QString &message : std::as_const(h.toasts))
            QVERIFY(message.contains(QStringLiteral("cache")));
        // Neither attempt may bring the folder back by making the path it needs.
        QVERIFY(!QFileInfo::exists(run() + QStringLiteral("/cache")));
    }

    void aNewCategoryIsListedAndShown_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("body") << int(Side::Body);
        QTest::newRow("face") << int(Side::Face);
    }
    void aNewCategoryIsListedAndShown()
    {
        QFETCH(int, side);
        const Side which = Side(side);
        Harness h(run());
        h.setUp();
        h.catchToasts();
        const QString name = QStringLiteral("新的");
        QVERIFY(h.pickers->createCategory(which, name));
        QVERIFY(QFileInfo(h.library.root(which) + QLatin1Char('/') + name).isDir());
        const IconListBox *categories = which == Side::Body ? h.controls.bodyCategories : h.controls.faceCategories;
        // indexOf gives -1 for a missing name, which becomes position 0 and fails the next check
        // before it is used as an item number.
        const int position = static_cast<int>(h.library.categoryNames(which).indexOf(name)) + 1;
        QVERIFY(position >= 1);
        QCOMPARE(categories->count(), h.library.categoryCount(which));
        QCOMPARE(categories->itemText(position, 1), name);
        // The new category is marked at its sorted place and not simply at the end of the list.
        QCOMPARE(categories->currentItem(), position);
        // Shown: the picture list is the new, empty folder's.
        QVERIFY(h.library.shownFolder(which).contains(name));
        QCOMPARE(h.library.pictureCount(which), 0);

        // The same name again, and a name with a slash, are refused with a reason.
        QVERIFY(!h.pickers->createCategory(which, name));
        // A slash would turn the name into two nested folders. The last check makes sure that not
        // even the outer one, "a", was made.
        QVERIFY(!h.pickers->createCategory(which, QStringLiteral("a/b")));
        QTRY_COMPARE(h.toasts.size(), 2);
        QVERIFY(h.toasts.at(0).contains(name));
        QVERIFY(h.toasts.at(1).contains(QStringLiteral("/")));
        QVERIFY(!QFileInfo::exists(h.library.root(which) + QStringLiteral("/a")));
    }

    void categoryMenu()
    {
        Harness h(run());
        h.setUp();
        const QList<PopupMenu::Entry> &entries = h.pickers->categoryMenu().entries();
        QCOMPARE(entries.size(), 2);
        // The menu's command numbers count from 1 and the entries from 0.
        QCOMPARE(entries.at(Pickers::NewCategory - 1).text, QStringLiteral("新建分类"));
        QCOMPARE(entries.at(Pickers::OpenCategoryFolder - 1).text, QStringLiteral("打开分类文件夹"));
        // The folder of an item, or the side's root for none.
        QCOMPARE(h.pickers->categoryFolder(Side::Body, 2), run() + QStringLiteral("/cache/body/beta"));
        // Item 0 stands for a click beside the items, so the menu still has a folder to open
        // there.
        QCOMPARE(h.pickers->categoryFolder(Side::Face, 0), run() + QStringLiteral("/cache/face"));
        // A right click on a category list opens the menu.
        QTest::mouseClick(h.controls.faceCategories->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        // Checked before isVisible is called on it, as there may be no window until the menu is
        // opened.
        QVERIFY(h.pickers->categoryMenu().window() != nullptr);
        QVERIFY(h.pickers->categoryMenu().window()->isVisible());
    }

    void openCategoryFolder_data()
    {
        QTest::addColumn<bool>("opener");
        QTest::newRow("a program opens folders") << true;
        QTest::newRow("no program opens folders") << false;
    }

    void openCategoryFolder()
    {
        QFETCH(bool, opener);
        Harness h(run());
        h.setUp();
        h.catchToasts();
        FolderOpener recorder;
        QTemporaryDir emptyPath;  // no xdg-open, no browser to fall back on
        // Both PATH and the handler belong to the whole process, so they are put back right after
        // the one call that needs them changed.
        const QByteArray path = qgetenv("PATH");
        if (opener)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "openUrl");
        else
            qputenv("PATH", QFile::encodeName(emptyPath.path()));
        const bool opened = h.pickers->openCategoryFolder(Side::Body, 2);
        // The handler must not outlive recorder, which is a local object. No check stands between
        // the change and this line, since a failing one would leave the function and skip the
        // clean-up.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("PATH", path);

        QCOMPARE(opened, opener);
        // Exactly one address, that of beta's own folder and not of its "no face" subfolder.
        // Without an opener the recorder must not have been reached at all.
        QCOMPARE(recorder.urls, opener ? QList<QUrl>{QUrl::fromLocalFile(run() + QStringLiteral("/cache/body/beta"))}
                                       : QList<QUrl>{});
        // Lets a toast that was queued arrive before they are counted. Without it an empty list
        // would prove nothing.
        QCoreApplication::processEvents();
        if (opener) {
            QVERIFY(h.toasts.isEmpty());
        } else {
            QCOMPARE(h.toasts.size(), 1);
            QVERIFY2(h.toasts.first().contains(QStringLiteral("没有能打开文件夹的程序")), qPrintable(h.toasts.first()));
            QVERIFY2(h.toasts.first().contains(QStringLiteral("「beta」")), qPrintable(h.toasts.first()));
        }
    }
};

// Creates the application the widgets need and runs the private slots as tests. The moc file is
// included below because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestPickers)
#include "test_pickers.moc"
