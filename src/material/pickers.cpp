// SPDX-License-Identifier: GPL-3.0-or-later
#include "material/pickers.h"

#include "kit/icon_list_box.h"
#include "kit/input_window.h"
#include "kit/skin_combo_box.h"
#include "runtime/own_picture.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>

namespace {

const QString kNoCacheMessage = QStringLiteral("亲~ 素材文件夹 cache 不存在或者不能写入，什么也没有改动哦");
const QString kNoCategoryMessage = QStringLiteral("亲~ 这里还没有分类，先在分类列表上右键新建一个分类吧~");
// First line of the import message: importFinished passes it to refusalsMessage, or puts it before
// its own lines when no refusal text exists yet.
const QString kNotAddedHeadline = QStringLiteral("亲~ 有图片没能加进素材库：");
const QString kNotWrittenLine = QStringLiteral("%1 张图片没能写进分类文件夹");
const QString kCategoryNotMadeMessage = QStringLiteral("亲~ 分类文件夹没能建好，什么也没有改动哦");
const QString kNoFolderOpenerMessage =
    QStringLiteral("亲~ 这台电脑上没有能打开文件夹的程序，\n「%1」文件夹在 cache 里哦");
// A toast line holds about twenty characters: longer names lose their middle.
constexpr int kShownNameLength = 12;
const QString kConfirm = QStringLiteral("确认");

// Side of a picture cell, and also the size toastUnusablePick decodes at, so the check costs no
// more than a thumbnail.
constexpr int kPictureCell = 85;
constexpr int kCategoryRowHeight = 25;
constexpr int kBodyCategoryWidth = 56;
constexpr int kFaceCategoryWidth = 50;
constexpr int kBodyCategoryFormat = 4;
constexpr int kFaceCategoryFormat = 1;

}  // namespace

// A picture list's pictures: the thumbnails of the library's matching list.
class Pickers::Source : public IconListBox::PictureSource
{
public:
    // Holds a plain reference to the library, which must therefore outlive the source.
    Source(MaterialLibrary &library, MaterialLibrary::Side side)
        : m_library(library)
        , m_side(side)
    {
    }

    // Maps the cache's state to the list's own. Asking starts no work: an item stays Pending until
    // wanted() has named it.
    State picture(int item, const QSize &box, bool stretch, QImage *picture) override
    {
        switch (m_library.thumbnail(m_side, item, box, stretch, picture)) {
        case ThumbnailCache::State::Ready:
            return State::Ready;
        case ThumbnailCache::State::Pending:
            return State::Pending;
        case ThumbnailCache::State::Empty:
            break;
        }
        return State::Empty;
    }

    // Passes the list's wish on with the side added, so that one cache can serve both lists.
    void wanted(int firstShown, int lastShown, int firstAround, int lastAround, const QSize &box, bool stretch) override
    {
        m_library.wantThumbnails(m_side, firstShown, lastShown, firstAround, lastAround, box, stretch);
    }

    QString name(int item) const override
    {
        // Items count from 1 and files from 0: with three files, item 3 is files.at(2), while
        // items 0 and 4 give an empty name.
        const QList<QString> &files = m_library.pictures(m_side);
        if (item < 1 || item > files.size())
            return {};
        return QFileInfo(files.at(item - 1)).fileName();
    }

private:
    MaterialLibrary &m_library;
    MaterialLibrary::Side m_side;
};

// Each control may be null; its connections are then left out and the methods that use it check
// again. The library is kept by reference and must outlive the binder.
Pickers::Pickers(MaterialLibrary &library, SettingsFile settings, Controls controls, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_settings(std::move(settings))
    , m_controls(controls)
    , m_bodyPictureList(controls.bodyPictures)
    , m_facePictureList(controls.facePictures)
    , m_bodySource(std::make_unique<Source>(library, MaterialLibrary::Side::Body))
    , m_faceSource(std::make_unique<Source>(library, MaterialLibrary::Side::Face))
{
    if (m_controls.bodyCategories != nullptr)
        connect(m_controls.bodyCategories, &IconListBox::itemClicked, this, &Pickers::bodyCategoryClicked);
    if (m_controls.faceCategories != nullptr)
        connect(m_controls.faceCategories, &IconListBox::itemClicked, this, &Pickers::faceCategoryClicked);
    if (m_controls.bodyVariant != nullptr)
        connect(m_controls.bodyVariant, &SkinComboBox::selectionChanged, this, [this] { bodyVariantChanged(); });
    if (m_controls.bodyPictures != nullptr)
        connect(m_controls.bodyPictures, &IconListBox::itemClicked, this, &Pickers::bodyPictureClicked);
    if (m_controls.facePictures != nullptr)
        connect(m_controls.facePictures, &IconListBox::itemClicked, this, &Pickers::facePictureClicked);
    // Looks only at what the drag offers. Whether a picture is accepted is settled later, in the
    // import job.
    const auto takesPictures = [](const QMimeData &data) { return OwnPicture::offersPictures(data); };
    for (const auto side : {MaterialLibrary::Side::Body, MaterialLibrary::Side::Face}) {
        IconListBox *pictures = side == MaterialLibrary::Side::Body ? m_controls.bodyPictures : m_controls.facePictures;
        if (pictures != nullptr) {
            pictures->setDropFilter(takesPictures);
            connect(pictures, &IconListBox::dropped, this, [this, side](const QMimeData *data) {
                if (data != nullptr)
                    addDroppedPictures(side, *data);
            });
        }
        if (IconListBox *categories = categoryList(side)) {
            connect(categories, &IconListBox::rightClicked, this,
                    [this, side](int item, const QPoint &at) { showCategoryMenu(side, item, at); });
        }
    }
    // With one thread the drops are copied one after another, in the order they were made, so two
    // jobs never look for a free file name at the same time.
    m_importPool.setMaxThreadCount(1);
    // The order of these entries has to agree with NewCategory and OpenCategoryFolder, which the
    // click handler compares with the entry number.
    m_categoryMenu.addItem(QStringLiteral("新建分类"));
    m_categoryMenu.addItem(QStringLiteral("打开分类文件夹"));
    // The style is fetched, changed and set back, so that everything in it but onClick stays as it
    // was.
    PopupMenu::Style style = m_categoryMenu.style();
    // The handler is told the entry but not the category list, so it relies on the side and item
    // that showCategoryMenu stored before the menu opened.
    style.onClick = [this](int entry, int, int, int) {
        if (entry == NewCategory)
            askNewCategory(m_menuSide);
        else if (entry == OpenCategoryFolder)
            openCategoryFolder(m_menuSide, m_menuItem);
    };
    m_categoryMenu.setStyle(style);

    // The slot must run at once, within the signal: rows and files have to agree again before any
    // event is handled. A queued connection would break that.
    connect(&m_library, &MaterialLibrary::picturesChanged, this, &Pickers::showPictures);
    connect(&m_library, &MaterialLibrary::thumbnailsMade, this, [this] {
        // The signal does not say whose thumbnails were made, so both lists are told.
        for (IconListBox *list : {m_bodyPictureList.data(), m_facePictureList.data()}) {
            if (list != nullptr)
                list->picturesChanged();
        }
    });
}

// The wait has to come first: a running job still uses this object to post its result. A result
// already posted is dropped by Qt along with its receiver.
Pickers::~Pickers()
{
    // A copy in progress finishes its file; its result is not shown any more.
    m_importPool.waitForDone();
    // The lists may outlive the binder; they must not ask a source that is gone.
    for (IconListBox *list : {m_bodyPictureList.data(), m_facePictureList.data()}) {
        // Only a source of this binder is taken away; one that somebody else has set since stays.
        if (list != nullptr
            && (list->pictureSource() == m_bodySource.get() || list->pictureSource() == m_faceSource.get()))
            list->setPictureSource(nullptr);
    }
}

void Pickers::setUpPictureList(IconListBox *list, Source *source)
{
    if (list == nullptr)
        return;
    list->setItemWidth(kPictureCell);
    // The cell is square, and its height is read back from the list, so the width must be set
    // first. Field 1 then fills the whole cell.
    list->setItemHeight(list->itemWidth());
    list->defineField(1, IconListBox::FieldKind::Picture, 0, 0, list->itemWidth(), list->itemHeight(), 0);
    list->setPictureSource(source);
}

void Pickers::setUpBodyPictureListAndVariant()
{
    setUpPictureList(m_controls.bodyPictures, m_bodySource.get());

    SkinComboBox *combo = m_controls.bodyVariant;
    // Filled only while empty, so a second call does not add the two variants again. Their order
    // matters: item 1 stands for "no face" here and in bodyVariantChanged.
    if (combo != nullptr && combo->count() == 0) {
        combo->addItemText(kNoFace);
        combo->addItemText(kHaveFace);
    }
    const QString saved = m_settings.read(SettingsFile::kComboSection, SettingsFile::kBodyKey);
    // The library keeps the text exactly as read, even when it matches neither variant or there is
    // no combo box.
    m_library.setSavedBodyVariant(saved);
    // Any saved text other than empty or "no face" restores the second variant.
    const int item = saved.isEmpty() || saved == kNoFace ? 1 : 2;
    // For example, an empty text or "no face" selects item 1, while "have face" or an unknown text
    // selects item 2.
    if (combo != nullptr)
        combo->setTextSilently(combo->itemTextAt(item));
}

void Pickers::setUpFacePictureList()
{
    setUpPictureList(m_controls.facePictures, m_faceSource.get());
}

void Pickers::setUpBodyCategories()
{
    IconListBox *list = m_controls.bodyCategories;
    if (list == nullptr)
        return;
    list->setItemWidth(kBodyCategoryWidth);
    list->setItemHeight(kCategoryRowHeight);
    list->defineField(1, IconListBox::FieldKind::Text, 2, 0, kBodyCategoryWidth, kCategoryRowHeight,
                      kBodyCategoryFormat);
    // The list must be filled before the first row is chosen below; this also scans the folders,
    // which makes the category count current.
    fillCategoryList(MaterialLibrary::Side::Body, list);
    // At start the first category shows its "no face" pictures, whatever variant was restored.
    if (m_library.categoryCount(MaterialLibrary::Side::Body) >= 1) {
        list->setCurrentItem(1);  // only shown as chosen: the selected category stays 0 until a click
        m_library.loadBodyPictures(m_library.categoryNames(MaterialLibrary::Side::Body).constFirst(), QString());
    }
}

void Pickers::setUpFaceCategories()
{
    IconListBox *list = m_controls.faceCategories;
    if (list == nullptr)
        return;
    list->setItemWidth(kFaceCategoryWidth);
    list->setItemHeight(kCategoryRowHeight);
    list->defineField(1, IconListBox::FieldKind::Text, 2, 0, kFaceCategoryWidth, kCategoryRowHeight,
                      kFaceCategoryFormat);
    fillCategoryList(MaterialLibrary::Side::Face, list);
    // Without this check constFirst() would be called on an empty list when the root has no
    // subfolders.
    if (m_library.categoryCount(MaterialLibrary::Side::Face) >= 1) {
        list->setCurrentItem(1);
        m_library.loadFacePictures(m_library.categoryNames(MaterialLibrary::Side::Face).constFirst());
    }
}

// Scans the folders again and rebuilds all rows from the result, so row i always carries name i -
// 1. Choosing a row is left to the caller.
void Pickers::fillCategoryList(MaterialLibrary::Side side, IconListBox *list)
{
    const int count = m_library.scanCategories(side);
    const QList<QString> &names = m_library.categoryNames(side);
    list->clear();
    for (int i = 1; i <= count; ++i) {
        // The new row goes to the end, which is why the next line can address it as item i.
        list->insertItem(-1, false);
        list->setItemText(i, 1, names.at(i - 1));
    }
    list->refresh();
}

// Answers picturesChanged() by making as many rows as the library has files. The rows hold no
// picture: the list asks its source for them. No event may be pumped between clearing and
// appending, or a click could meet rows that do not match the files.
void Pickers::showPictures(MaterialLibrary::Side side)
{
    IconListBox *list = side == MaterialLibrary::Side::Body ? m_controls.bodyPictures : m_controls.facePictures;
    if (list == nullptr)
        return;
    // A load can announce the list both when emptied and when refilled, so there may be nothing
    // left to clear.
    if (list->count() > 0)
        list->clear();
    list->appendItems(m_library.pictureCount(side));
    list->refresh();
}

void Pickers::bodyCategoryClicked(int position)
{
    if (position < 1 || position > m_library.categoryCount(MaterialLibrary::Side::Body))
        return;
    // Stored before the load, because loading pumps events: a variant change handled meanwhile
    // must already find the new category.
    m_library.setSelectedBodyCategory(position);
    // Without a combo box the variant is empty, which the library takes as "no face".
    const QString variant = m_controls.bodyVariant != nullptr ? m_controls.bodyVariant->text() : QString();
    m_library.loadBodyPictures(m_library.categoryNames(MaterialLibrary::Side::Body).at(position - 1), variant);
}

// Unlike the body side, no position is remembered: a face category has no variant that would make
// it load again later.
void Pickers::faceCategoryClicked(int position)
{
    if (position < 1 || position > m_library.categoryCount(MaterialLibrary::Side::Face))
        return;
    m_library.loadFacePictures(m_library.categoryNames(MaterialLibrary::Side::Face).at(position - 1));
}

void Pickers::bodyVariantChanged()
{
    IconListBox *categories = m_controls.bodyCategories;
    SkinComboBox *combo = m_controls.bodyVariant;
    // With no categories there is no folder to load, and item 1 chosen below would not exist.
    if (categories == nullptr || combo == nullptr || categories->count() == 0)
        return;
    // Until a category is clicked, the one shown since start (the first) is reloaded.
    if (m_library.selectedBodyCategory() == 0)
        m_library.setSelectedBodyCategory(1);
    const QString category = categories->itemText(m_library.selectedBodyCategory(), 1);
    // Any text other than the first item's counts as the second, so the folder name always comes
    // from one of the combo's two items.
    const QString variant = combo->text() == combo->itemTextAt(1) ? combo->itemTextAt(1) : combo->itemTextAt(2);
    m_library.loadBodyPictures(category, variant);
}

void Pickers::bodyPictureClicked(int item)
{
    // No value means the item is not in the list, and the click is ignored. Empty bytes mean the
    // file could not be read; those still go on to the toast check and the signal.
    const std::optional<QByteArray> bytes = m_library.pickedPictureBytes(MaterialLibrary::Side::Body, item);
    if (!bytes.has_value())
        return;
    // Done before the signal, while the item number still fits the list: a handler might load
    // another one, and the name is looked up by number.
    toastUnusablePick(MaterialLibrary::Side::Body, item, *bytes);
    Q_EMIT bodyPicturePicked(item, *bytes);
}

void Pickers::facePictureClicked(int item)
{
    const std::optional<QByteArray> bytes = m_library.pickedPictureBytes(MaterialLibrary::Side::Face, item);
    if (!bytes.has_value())
        return;
    toastUnusablePick(MaterialLibrary::Side::Face, item, *bytes);
    Q_EMIT facePicturePicked(item, *bytes);
}

void Pickers::toastUnusablePick(MaterialLibrary::Side side, int item, const QByteArray &bytes)
{
    // The pick still goes to the canvas, which keeps its rule for bytes that do
    // not decode (an empty item); the toast says why nothing shows. The check
    // decodes the picture as small as a list cell, as its thumbnail was.
    const QString name = QFileInfo(m_library.pictures(side).value(item - 1)).fileName();
    const OwnPicture check = OwnPicture::fromBytes(bytes, name, QSize(kPictureCell, kPictureCell));
    if (!check.accepted())
        toast(check.refusalText());
}

// Until a handler is set, messages are dropped silently; the operations themselves go on the same
// way.
void Pickers::setToast(Toast toast)
{
    m_toast = std::move(toast);
}

void Pickers::toast(const QString &message)
{
    if (!m_toast)
        return;
    m_toast(kToastMs, kConfirm, QString(), message);
}

// Looks at the disk on every call and shows the toast itself, so callers simply stop on false.
bool Pickers::cacheWritable()
{
    if (LibraryImport::folderWritable(m_library.cacheRoot()))
        return true;
    toast(kNoCacheMessage);
    return false;
}

IconListBox *Pickers::categoryList(MaterialLibrary::Side side) const
{
    return side == MaterialLibrary::Side::Body ? m_controls.bodyCategories : m_controls.faceCategories;
}

void Pickers::addDroppedPictures(MaterialLibrary::Side side, const QMimeData &data)
{
    if (!cacheWritable())
        return;
    // The target is fixed at the moment of the drop. Clicking another category while the copy runs
    // does not redirect the pictures.
    const QString folder = m_library.shownFolder(side);
    // The count is checked too, since the folder of an earlier load stays remembered even after a
    // scan that found no categories.
    if (folder.isEmpty() || m_library.categoryCount(side) == 0) {
        toast(kNoCategoryMessage);
        return;
    }
    // The job runs after the drop has been handled, when the drag's own data may be gone, so it
    // works on a copy that it shares ownership of.
    std::shared_ptr<QMimeData> offered = OwnPicture::detached(data);
    // Raised here and lowered in importFinished, both on the binder's thread, so the counter needs
    // no lock.
    ++m_importsRunning;
    m_importPool.start([this, side, folder, offered] {
        const LibraryImport::Outcome outcome = LibraryImport::addPictures(folder, *offered);
        // The worker must not touch lists or toasts. Queuing the call takes the outcome to the
        // binder's own thread.
        QMetaObject::invokeMethod(
            this, [this, side, folder, outcome] { importFinished(side, folder, outcome); }, Qt::QueuedConnection);
    });
}

// Ends one import: reloads the list, reports the number added, then shows one message for all that
// went wrong. If 5 pictures are offered, 1 is refused and 1 cannot be written, the signal carries
// 3 and the message has the refusal followed by the line for 1 unwritten picture.
void Pickers::importFinished(MaterialLibrary::Side side, const QString &folder, const LibraryImport::Outcome &outcome)
{
    --m_importsRunning;
    // The list shows the new pictures when it still shows that folder.
    if (!outcome.added.isEmpty() && m_library.shownFolder(side) == folder)
        m_library.reloadShown(side);
    QString message = OwnPicture::refusalsMessage(kNotAddedHeadline, outcome.pictures);
    if (outcome.notWritten > 0) {
        if (message.isEmpty())
            message = kNotAddedHeadline;
        message += QLatin1Char('\n') + kNotWrittenLine.arg(outcome.notWritten);
    }
    // Nothing is overwritten that matters: every picture offered is recorded before it is written,
    // so an empty record means no refusals and no failed writes either.
    if (outcome.pictures.isEmpty())
        message = kNotAddedHeadline + QLatin1Char('\n') + QStringLiteral("拖进来的不是图片文件");
    // Sent even when nothing was added, with 0, and after the reload, so a receiver finds the list
    // up to date.
    Q_EMIT picturesAdded(side, static_cast<int>(outcome.added.size()));
    if (!message.isEmpty())
        toast(message);
}

// Must run on the binder's thread. Waiting for the pool is not enough: the counter falls only in
// importFinished, which sits in the event queue until sendPostedEvents delivers it. The loop
// repeats in case another import was started meanwhile.
void Pickers::waitForImports()
{
    while (m_importsRunning > 0) {
        m_importPool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

void Pickers::showCategoryMenu(MaterialLibrary::Side side, int item, const QPoint &screenPoint)
{
    m_menuSide = side;
    // An item outside the list becomes 0, which categoryFolder turns into the root. With 3
    // categories, item 3 stays 3 and item 4 becomes 0.
    m_menuItem = item >= 1 && item <= m_library.categoryCount(side) ? item : 0;
    m_categoryMenu.popup(screenPoint);
}

// The folder is checked before the user types a name, and again in createCategory, as it may have
// changed while the window was open.
void Pickers::askNewCategory(MaterialLibrary::Side side)
{
    if (!cacheWritable())
        return;
    auto *window = new InputWindow(QStringLiteral("新建分类"),
                                   side == MaterialLibrary::Side::Body ? QStringLiteral("新的身体分类叫什么名字？")
                                                                       : QStringLiteral("新的表情分类叫什么名字？"));
    connect(window, &InputWindow::accepted, this, [this, side](const QString &name) { createCategory(side, name); });
    window->ask(categoryList(side));
}

// Makes the folder, rebuilds the list and opens the new category as if it had been clicked. True
// means the folder was made, even if it could not be selected afterwards.
bool Pickers::createCategory(MaterialLibrary::Side side, const QString &name)
{
    if (!cacheWritable())
        return false;
    LibraryImport::NameProblem problem = LibraryImport::NameProblem::None;
    if (!LibraryImport::createCategory(m_library.root(side), name, &problem)) {
        // A failure with the problem None means that the name was fine but the folder could not be
        // made.
        toast(problem != LibraryImport::NameProblem::None ? LibraryImport::problemText(problem, name)
                                                          : kCategoryNotMadeMessage);
        return false;
    }
    IconListBox *list = categoryList(side);
    if (list == nullptr) {
        // Even with no list to fill, the library must learn of the new category, since its names
        // and count change only by a scan.
        m_library.scanCategories(side);
        return true;
    }
    // The new name can land anywhere in the scan's order and shift the rows after it, so the whole
    // list is rebuilt instead of adding one row.
    fillCategoryList(side, list);
    // A name the scan did not return gives -1 + 1 = 0, and nothing is selected; index 2 gives item
    // 3.
    const int position = static_cast<int>(m_library.categoryNames(side).indexOf(name)) + 1;
    if (position >= 1) {
        list->setCurrentItem(position);
        list->scrollToItem(position);
        // The click handlers are called directly to load the new, empty folder. On the body side
        // this also renews the stored position, which may have meant another category before the
        // rebuild.
        if (side == MaterialLibrary::Side::Body)
            bodyCategoryClicked(position);
        else
            faceCategoryClicked(position);
    }
    return true;
}

QString Pickers::categoryFolder(MaterialLibrary::Side side, int item) const
{
    const QString root = m_library.root(side);
    // Checked against the count as it is now, because the list may have been rebuilt since the
    // menu stored its item.
    if (item < 1 || item > m_library.categoryCount(side))
        return root;
    return QDir(root).filePath(m_library.categoryNames(side).at(item - 1));
}

bool Pickers::openCategoryFolder(MaterialLibrary::Side side, int item)
{
    const QString folder = categoryFolder(side, item);
    // Makes the folder if it has gone or never existed, so the file manager has something to show;
    // an existing folder is left alone.
    QDir().mkpath(folder);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    QString shown = QFileInfo(folder).fileName();
    // Keeps 5 characters from the start and 6 from the end around the ellipsis: a name of 20
    // characters is shown as 5 + 1 + 6 = 12.
    if (shown.size() > kShownNameLength)
        shown = shown.left(kShownNameLength / 2 - 1) + QChar(0x2026) + shown.right(kShownNameLength / 2);
    toast(kNoFolderOpenerMessage.arg(shown));
    return false;
}
