#include "core/app_state.h"
#include "core/settings_file.h"
#include "kit/icon_list_box.h"
#include "kit/image_list_object.h"
#include "kit/skin_combo_box.h"
#include "material/pickers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

const QString kNoFace = QStringLiteral("no face");
const QString kHaveFace = QStringLiteral("have face");

// Writes a small PNG whose bytes are unique to `seed` and returns them.
QByteArray writePng(const QString &path, int seed)
{
    QImage image(20 + seed % 17, 20 + seed % 13, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
    image.setPixel(0, 0, qRgba(seed % 256, seed / 256, 7, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return bytes;
}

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
    explicit Harness(const QString &runDirectory)
        : settings(runDirectory)
    {
        window.resize(1000, 667);
        controls.bodyCategories = list("图标列表框EX1_body类", QRect(22, 111, 56, 513));
        controls.bodyPictures = list("图标列表框EX1_身体", QRect(87, 117, 190, 500));
        controls.facePictures = list("图标列表框EX1_脸型", QRect(719, 117, 190, 500));
        controls.faceCategories = list("图标列表框EX1_face类", QRect(918, 113, 56, 513));
        controls.bodyVariant = new SkinComboBox(&window);
        controls.bodyVariant->setObjectName(QStringLiteral("组合框EX1_身体"));
        controls.bodyVariant->setGeometry(81, 75, 203, 34);
        pickers = std::make_unique<Pickers>(state, runDirectory, settings, controls);
        state.imageList->initialise();
    }

    IconListBox *list(const char *name, const QRect &place)
    {
        auto *box = new IconListBox(&window);
        box->setObjectName(QString::fromUtf8(name));
        box->setGeometry(place);
        return box;
    }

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
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    AppState state;
    SettingsFile settings;
    QWidget window;
    Pickers::Controls controls;
    std::unique_ptr<Pickers> pickers;
};

}  // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_run;
    // The bytes written, in the order the folder lists them, per folder relative to the run folder.
    QHash<QString, QList<QByteArray>> m_files;

    QString run() const { return m_run->path(); }

    // Pictures named so that creation order, name order and case differ.
    void addPictures(const QString &relativeFolder, int count, int seedBase)
    {
        QList<QPair<QString, QByteArray>> made;
        for (int i = count - 1; i >= 0; --i) {
            const QString name = (i % 2 == 0 ? QStringLiteral("P%1.png") : QStringLiteral("p%1.PNG"))
                                     .arg(i, 2, 10, QLatin1Char('0'));
            made.append({name, writePng(run() + relativeFolder + QLatin1Char('/') + name, seedBase + i)});
        }
        std::sort(made.begin(), made.end(), [](const auto &a, const auto &b) {
            return a.first.toUpper() < b.first.toUpper();
        });
        QList<QByteArray> bytes;
        for (const auto &entry : std::as_const(made))
            bytes.append(entry.second);
        m_files[relativeFolder] = bytes;
    }

    // Every picture list, its bytes list and its handle list describe the same pictures.
    static void verifySide(const IconListBox *list, const QList<QByteArray> &bytes, const QList<int> &handles,
                           const ImageListObject &store, const QList<QByteArray> &expected)
    {
        QCOMPARE(bytes.size(), expected.size());
        QCOMPARE(handles.size(), expected.size());
        QCOMPARE(list->count(), static_cast<int>(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(bytes.at(i) == expected.at(i), qPrintable(QStringLiteral("bytes of item %1").arg(i + 1)));
            QCOMPARE(list->itemPicture(i + 1, 1), handles.at(i));
            const QImage shown = store.picture(handles.at(i));
            QCOMPARE(shown, QImage::fromData(expected.at(i)));
        }
    }

    void verifyBody(Harness &h, const QString &folder)
    {
        verifySide(h.controls.bodyPictures, h.state.bodyPictureBytes, h.state.bodyImageHandles,
                   *h.state.imageList, m_files.value(folder));
    }

    void verifyFace(Harness &h, const QString &folder)
    {
        verifySide(h.controls.facePictures, h.state.facePictureBytes, h.state.faceImageHandles,
                   *h.state.imageList, m_files.value(folder));
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<QTemporaryDir>();
        QVERIFY(m_run->isValid());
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
        addPictures(QStringLiteral("/cache/face/.extra"), 2, 500);
        QDir().mkpath(run() + QStringLiteral("/config"));
    }

    void setUpListsCategoriesAndLoadsTheFirstOfEach()
    {
        Harness h(run());
        QSignalSpy bodyPicked(h.pickers.get(), &Pickers::bodyPictureClicked);
        h.setUp();

        const QStringList bodyNames{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
        QCOMPARE(h.state.bodyCategoryNames, bodyNames);
        QCOMPARE(h.state.bodyCategoryCount, 3);
        QCOMPARE(h.controls.bodyCategories->count(), 3);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(h.controls.bodyCategories->itemText(i, 1), bodyNames.at(i - 1));
        const QStringList faceNames{QStringLiteral(".extra"), QStringLiteral("smile")};
        QCOMPARE(h.state.faceCategoryNames, faceNames);
        QCOMPARE(h.state.faceCategoryCount, 2);
        QCOMPARE(h.controls.faceCategories->count(), 2);

        QCOMPARE(h.controls.bodyPictures->itemWidth(), 85);
        QCOMPARE(h.controls.bodyPictures->itemHeight(), 85);
        QCOMPARE(h.controls.bodyCategories->itemWidth(), 56);
        QCOMPARE(h.controls.faceCategories->itemWidth(), 50);
        QCOMPARE(h.controls.bodyVariant->count(), 2);
        QCOMPARE(h.controls.bodyVariant->itemTextAt(1), kNoFace);
        QCOMPARE(h.controls.bodyVariant->itemTextAt(2), kHaveFace);

        verifyBody(h, QStringLiteral("/cache/body/Alpha/no face"));
        verifyFace(h, QStringLiteral("/cache/face/.extra"));
        QCOMPARE(h.state.selectedBodyCategory, 0);
        // The categories shown are marked as chosen.
        QCOMPARE(h.controls.bodyCategories->currentItem(), 1);
        QCOMPARE(h.controls.faceCategories->currentItem(), 1);
        // Filling the lists hands nothing to the canvas.
        QCOMPARE(bodyPicked.count(), 0);
    }

    void manyCategoriesAreAllListed()
    {
        for (int i = 1; i <= 12; ++i)
            addPictures(QStringLiteral("/cache/body/extra %1/no face").arg(i), 1, 600 + i);
        Harness h(run());
        h.setUp();
        QCOMPARE(h.state.bodyCategoryCount, 15);
        QCOMPARE(h.controls.bodyCategories->count(), 15);
        verifyBody(h, QStringLiteral("/cache/body/Alpha/no face"));
    }

    void emptyRunFolderLeavesEverythingEmpty()
    {
        QTemporaryDir empty;
        Harness h(empty.path());
        h.setUp();
        QCOMPARE(h.controls.bodyCategories->count(), 0);
        QCOMPARE(h.controls.faceCategories->count(), 0);
        QCOMPARE(h.controls.bodyPictures->count(), 0);
        QCOMPARE(h.controls.facePictures->count(), 0);
        QCOMPARE(h.state.bodyCategoryCount, 0);
        // Changing the variant does nothing, and nothing breaks.
        h.chooseVariant(kHaveFace);
        QCOMPARE(h.controls.bodyPictures->count(), 0);
        QCOMPARE(h.state.selectedBodyCategory, 0);
        QCOMPARE(h.controls.bodyVariant->text(), kHaveFace);
    }

    void savedVariantIsRestored_data()
    {
        QTest::addColumn<bool>("writeKey");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no settings key") << false << QString() << kNoFace;
        QTest::newRow("empty") << true << QString() << kNoFace;
        QTest::newRow("no face") << true << kNoFace << kNoFace;
        QTest::newRow("have face") << true << kHaveFace << kHaveFace;
        QTest::newRow("any other text") << true << QStringLiteral("abc") << kHaveFace;
        QTest::newRow("case matters") << true << QStringLiteral("No Face") << kHaveFace;
    }

    void savedVariantIsRestored()
    {
        QFETCH(bool, writeKey);
        QFETCH(QString, saved);
        QFETCH(QString, shown);
        if (writeKey)
            SettingsFile(run()).write(SettingsFile::kComboSection, SettingsFile::kBodyKey, saved);
        Harness h(run());
        QSignalSpy changed(h.controls.bodyVariant, &SkinComboBox::selectionChanged);
        h.setUp();
        QCOMPARE(h.state.savedBodyVariant, saved);
        QCOMPARE(h.controls.bodyVariant->text(), shown);
        QCOMPARE(changed.count(), 0);
        // Whatever was restored, start shows the first category without a face ...
        verifyBody(h, QStringLiteral("/cache/body/Alpha/no face"));
        // ... and the restored variant applies from the first category click on.
        h.controls.bodyCategories->itemClicked(1);
        verifyBody(h, QStringLiteral("/cache/body/Alpha/") + shown);
    }

    void variantAndCategoryRules_data()
    {
        // Steps: "cat:<n>" clicks body category n, "variant:<text>" picks a variant.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shownFolder");
        QTest::addColumn<int>("selected");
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
        QTest::newRow("missing have-face folder empties the list")
            << QStringList{QStringLiteral("cat:2"), QStringLiteral("variant:have face")}
            << QStringLiteral("/cache/body/beta/have face") << 2;
        QTest::newRow("and no face fills it again")
            << QStringList{QStringLiteral("cat:2"), QStringLiteral("variant:have face"),
                           QStringLiteral("variant:no face")}
            << QStringLiteral("/cache/body/beta/no face") << 2;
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
            if (step.startsWith(QStringLiteral("cat:")))
                h.pickers->bodyCategoryClicked(step.mid(4).toInt());
            else
                h.chooseVariant(step.mid(8));
        }
        verifyBody(h, shownFolder);
        QCOMPARE(h.state.selectedBodyCategory, selected);
        // The face side was never touched.
        verifyFace(h, QStringLiteral("/cache/face/.extra"));
    }

    void faceClicksLeaveTheBodySideAlone()
    {
        Harness h(run());
        h.setUp();
        h.pickers->bodyCategoryClicked(3);
        const QList<int> bodyHandles = h.state.bodyImageHandles;
        QTest::mouseClick(h.controls.faceCategories->viewport(), Qt::LeftButton, {},
                          h.controls.faceCategories->itemRect(2).center());
        verifyFace(h, QStringLiteral("/cache/face/smile"));
        QCOMPARE(h.state.bodyImageHandles, bodyHandles);
        verifyBody(h, QStringLiteral("/cache/body/gamma/no face"));
        QCOMPARE(h.state.selectedBodyCategory, 3);
    }

    void userClicksReachTheCategoryHandlers()
    {
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        QTest::mouseClick(h.controls.bodyCategories->viewport(), Qt::LeftButton, {},
                          h.controls.bodyCategories->itemRect(2).center());
        QCOMPARE(h.state.selectedBodyCategory, 2);
        QCOMPARE(h.controls.bodyCategories->currentItem(), 2);
        verifyBody(h, QStringLiteral("/cache/body/beta/no face"));
    }

    void aPictureClickHandsOverThatFilesBytes()
    {
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        QSignalSpy bodyPicked(h.pickers.get(), &Pickers::bodyPictureClicked);
        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePictureClicked);
        // Reload another category, then click its third picture.
        h.pickers->bodyCategoryClicked(2);
        h.pickers->faceCategoryClicked(2);
        QCOMPARE(bodyPicked.count(), 0);
        QCOMPARE(facePicked.count(), 0);

        QTest::mouseClick(h.controls.bodyPictures->viewport(), Qt::LeftButton, {},
                          h.controls.bodyPictures->itemRect(3).center());
        QCOMPARE(bodyPicked.count(), 1);
        const int item = bodyPicked.first().at(0).toInt();
        QCOMPARE(item, 3);
        QCOMPARE(h.state.bodyPictureBytes.at(item - 1), m_files.value(QStringLiteral("/cache/body/beta/no face")).at(2));
        QCOMPARE(h.pickers->bodyPictureBytes(item), h.state.bodyPictureBytes.at(item - 1));

        QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                          h.controls.facePictures->itemRect(7).center());
        QCOMPARE(facePicked.count(), 1);
        QCOMPARE(facePicked.first().at(0).toInt(), 7);
        QCOMPARE(h.pickers->facePictureBytes(7), m_files.value(QStringLiteral("/cache/face/smile")).at(6));
        QCOMPARE(bodyPicked.count(), 1);
        QVERIFY(h.pickers->facePictureBytes(8).isEmpty());
    }

    void aPngThatIsNotAPictureIsListedWithoutOne()
    {
        const QString folder = run() + QStringLiteral("/cache/face/smile");
        const QByteArray fake = writeText(folder + QStringLiteral("/P03b broken.png"), "not a picture");
        Harness h(run());
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.setUp();
        h.pickers->faceCategoryClicked(2);
        // Listed right after p03.PNG: the fifth item.
        QCOMPARE(h.controls.facePictures->count(), 8);
        QCOMPARE(h.state.facePictureBytes.size(), 8);
        QCOMPARE(h.state.faceImageHandles.size(), 8);
        QCOMPARE(h.state.facePictureBytes.at(4), fake);
        QCOMPARE(h.state.faceImageHandles.at(4), -1);
        QCOMPARE(h.controls.facePictures->itemPicture(5, 1), -1);
        QVERIFY(h.state.faceImageHandles.at(3) >= 0);
        QVERIFY(h.state.faceImageHandles.at(5) >= 0);

        QSignalSpy facePicked(h.pickers.get(), &Pickers::facePictureClicked);
        QTest::mouseClick(h.controls.facePictures->viewport(), Qt::LeftButton, {},
                          h.controls.facePictures->itemRect(5).center());
        QCOMPARE(facePicked.count(), 1);
        QCOMPARE(facePicked.first().at(0).toInt(), 5);
        QCOMPARE(h.pickers->facePictureBytes(5), fake);
    }

    void anUnreadableFileKeepsItsPlaceWithEmptyBytes()
    {
        const QString folder = run() + QStringLiteral("/cache/face/smile");
        // A dangling link ending in .png is listed but cannot be read.
        QVERIFY(QFile::link(run() + QStringLiteral("/nowhere.png"), folder + QStringLiteral("/P00a.png")));
        Harness h(run());
        h.setUp();
        h.pickers->faceCategoryClicked(2);
        QCOMPARE(h.state.facePictureBytes.size(), 8);
        QVERIFY(h.state.facePictureBytes.at(1).isEmpty());
        QCOMPARE(h.state.faceImageHandles.at(1), -1);
        QCOMPARE(h.state.facePictureBytes.at(2), m_files.value(QStringLiteral("/cache/face/smile")).at(1));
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
        // listed, it clicks category 3, whose load then runs inside the first.
        int ticks = 0;
        bool clicked = false;
        bool consistentMeanwhile = true;
        QTimer user;
        user.setInterval(0);
        connect(&user, &QTimer::timeout, &user, [&] {
            const auto size = h.state.bodyPictureBytes.size();
            consistentMeanwhile = consistentMeanwhile && size == h.state.bodyImageHandles.size()
                                  && size == h.controls.bodyPictures->count();
            if (++ticks == ticksBeforeClick && !clicked) {
                clicked = true;
                user.stop();
                h.pickers->bodyCategoryClicked(3);
            }
        });
        user.start();
        h.pickers->bodyCategoryClicked(2);
        user.stop();
        QVERIFY(clicked);
        QVERIFY(consistentMeanwhile);
        // The later click wins; the overtaken load left nothing behind.
        verifyBody(h, QStringLiteral("/cache/body/gamma/no face"));
        QCOMPARE(h.state.selectedBodyCategory, 3);
        QCOMPARE(h.state.imageList->pictureCount(),
                 h.state.bodyImageHandles.size() + h.state.faceImageHandles.size());
    }

    void aFaceClickDuringABodyLoadLoadsBoth()
    {
        Harness h(run());
        h.setUp();
        bool clicked = false;
        QTimer::singleShot(0, &h.window, [&] {
            clicked = true;
            h.pickers->faceCategoryClicked(2);
        });
        h.pickers->bodyCategoryClicked(2);
        QVERIFY(clicked);
        verifyBody(h, QStringLiteral("/cache/body/beta/no face"));
        verifyFace(h, QStringLiteral("/cache/face/smile"));
    }

    void earlierLoadsAreReleased()
    {
        Harness h(run());
        h.setUp();
        const qsizetype afterStart = h.state.imageList->pictureCount();
        QCOMPARE(afterStart, h.state.bodyImageHandles.size() + h.state.faceImageHandles.size());
        for (int round = 0; round < 50; ++round) {
            h.pickers->bodyCategoryClicked(1 + round % 3);
            h.pickers->faceCategoryClicked(1 + round % 2);
        }
        QCOMPARE(h.state.imageList->pictureCount(),
                 h.state.bodyImageHandles.size() + h.state.faceImageHandles.size());
        verifyBody(h, QStringLiteral("/cache/body/beta/no face"));
        verifyFace(h, QStringLiteral("/cache/face/smile"));
    }

    void loadingAfterTheStoreIsGoneShowsNoPictures()
    {
        Harness h(run());
        h.setUp();
        // The exit routine destroys the image list while windows may still get events.
        h.state.imageList.reset();
        h.pickers->bodyCategoryClicked(2);
        QCOMPARE(h.state.bodyPictureBytes.size(), 6);
        QCOMPARE(h.state.bodyImageHandles, QList<int>(6, -1));
        QCOMPARE(h.controls.bodyPictures->count(), 6);
    }
};

QTEST_MAIN(TestPickers)
#include "test_pickers.moc"
