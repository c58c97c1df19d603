#include "material/pickers.h"

#include "core/app_state.h"
#include "kit/icon_list_box.h"
#include "kit/image_list_object.h"
#include "kit/skin_combo_box.h"
#include "runtime/file_listing.h"
#include "runtime/run_directory.h"

#include <QFile>

#include <utility>

namespace {

constexpr int kPictureCell = 85;
constexpr int kCategoryRowHeight = 25;
constexpr int kBodyCategoryWidth = 56;
constexpr int kFaceCategoryWidth = 50;
constexpr int kBodyCategoryFormat = 4;
constexpr int kFaceCategoryFormat = 1;

// A whole file, or empty bytes when it cannot be read (or is too large to be material).
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > Pickers::kMaxPictureFileBytes)
        return {};
    return file.readAll();
}

QByteArray element(const QList<QByteArray> &list, int item)
{
    return item >= 1 && item <= list.size() ? list.at(item - 1) : QByteArray();
}

}  // namespace

Pickers::Pickers(AppState &state, QString runDirectory, SettingsFile settings, Controls controls,
                 QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_runDirectory(std::move(runDirectory))
    , m_settings(std::move(settings))
    , m_controls(controls)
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
}

QString Pickers::bodyRoot() const
{
    return RunDirectory::join(m_runDirectory, QStringLiteral("/cache/body"));
}

QString Pickers::faceRoot() const
{
    return RunDirectory::join(m_runDirectory, QStringLiteral("/cache/face"));
}

void Pickers::setUpPictureList(IconListBox *list)
{
    if (list == nullptr)
        return;
    list->setItemWidth(kPictureCell);
    list->setItemHeight(list->itemWidth());
    list->defineField(1, IconListBox::FieldKind::Picture, 0, 0, list->itemWidth(), list->itemHeight(), 0);
}

void Pickers::setUpBodyPictureListAndVariant()
{
    setUpPictureList(m_controls.bodyPictures);
    if (m_controls.bodyPictures != nullptr)
        m_controls.bodyPictures->setImageList(m_state.imageList.get());

    SkinComboBox *combo = m_controls.bodyVariant;
    if (combo != nullptr && combo->count() == 0) {
        combo->addItemText(kNoFace);
        combo->addItemText(kHaveFace);
    }
    m_state.savedBodyVariant = m_settings.read(SettingsFile::kComboSection, SettingsFile::kBodyKey);
    // Any saved text other than empty or "no face" restores the second variant.
    const int item = m_state.savedBodyVariant.isEmpty() || m_state.savedBodyVariant == kNoFace ? 1 : 2;
    if (combo != nullptr)
        combo->setTextSilently(combo->itemTextAt(item));
}

void Pickers::setUpFacePictureList()
{
    setUpPictureList(m_controls.facePictures);
    if (m_controls.facePictures != nullptr)
        m_controls.facePictures->setImageList(m_state.imageList.get());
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
    m_state.bodyCategoryCount = fillCategoryList(bodyRoot(), list, m_state.bodyCategoryNames);
    // At start the first category shows its "no face" pictures, whatever variant was restored.
    if (m_state.bodyCategoryCount >= 1) {
        list->setCurrentItem(1);  // only shown as chosen: selectedBodyCategory stays 0 until a click
        loadBodyPictures(m_state.bodyCategoryNames.constFirst(), QString());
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
    m_state.faceCategoryCount = fillCategoryList(faceRoot(), list, m_state.faceCategoryNames);
    if (m_state.faceCategoryCount >= 1) {
        list->setCurrentItem(1);
        loadFacePictures(m_state.faceCategoryNames.constFirst());
    }
}

int Pickers::fillCategoryList(const QString &root, IconListBox *list, QList<QString> &names)
{
    names.clear();
    FileListing::listSubfolders(root, names);
    const int count = static_cast<int>(names.size());
    if (list == nullptr)
        return count;
    list->clear();
    for (int i = 1; i <= count; ++i) {
        list->insertItem(-1, false);
        list->setItemText(i, 1, names.at(i - 1));
    }
    list->refresh();
    return count;
}

Pickers::Side Pickers::bodySide()
{
    return Side{m_controls.bodyPictures, &m_state.bodyPictureBytes, &m_state.bodyImageHandles,
                &m_bodyGeneration};
}

Pickers::Side Pickers::faceSide()
{
    return Side{m_controls.facePictures, &m_state.facePictureBytes, &m_state.faceImageHandles,
                &m_faceGeneration};
}

void Pickers::loadBodyPictures(const QString &category, const QString &variant)
{
    const QString shownVariant = variant.isEmpty() ? kNoFace : variant;
    loadPictures(bodySide(), bodyRoot() + QLatin1Char('/') + category + QLatin1Char('/') + shownVariant);
}

void Pickers::loadFacePictures(const QString &category)
{
    loadPictures(faceSide(), faceRoot() + QLatin1Char('/') + category);
}

void Pickers::releasePictures(QList<int> &handles)
{
    // Pictures of the load being replaced are never shown again.
    if (ImageListObject *store = m_state.imageList.get()) {
        for (const int handle : std::as_const(handles)) {
            if (handle >= 0)
                store->release(handle);
        }
    }
    handles.clear();
}

void Pickers::loadPictures(const Side &side, const QString &folder)
{
    const quint64 generation = ++*side.generation;

    releasePictures(*side.handles);
    side.bytes->clear();
    if (side.list != nullptr && side.list->count() > 0)
        side.list->clear();

    // Listing pumps events: another load of this side may run inside it.
    QList<QString> files;
    const int n = FileListing::listFiles(folder, kPicturePattern, files, true);
    if (generation != *side.generation)
        return;  // overtaken: the later load owns the lists now

    // Nothing below pumps events, so the three lists change together as seen from
    // any handler.
    QList<QByteArray> bytes;
    bytes.reserve(n);
    for (const QString &path : std::as_const(files))
        bytes.append(readWhole(path));

    QList<int> handles;
    handles.reserve(n);
    ImageListObject *store = m_state.imageList.get();
    for (const QByteArray &file : std::as_const(bytes)) {
        const int number = store != nullptr ? store->addPicture(file) : -1;
        handles.append(number < 0 ? -1 : store->handle(number));
    }

    *side.bytes = std::move(bytes);
    *side.handles = std::move(handles);
    if (side.list == nullptr)
        return;
    for (int i = 1; i <= n; ++i) {
        side.list->insertItem(-1, true);
        side.list->setItemPicture(i, 1, side.handles->at(i - 1), true);
    }
    side.list->refresh();
}

void Pickers::bodyCategoryClicked(int position)
{
    if (position < 1 || position > m_state.bodyCategoryNames.size())
        return;
    m_state.selectedBodyCategory = position;
    const QString variant = m_controls.bodyVariant != nullptr ? m_controls.bodyVariant->text() : QString();
    loadBodyPictures(m_state.bodyCategoryNames.at(position - 1), variant);
}

void Pickers::faceCategoryClicked(int position)
{
    if (position < 1 || position > m_state.faceCategoryNames.size())
        return;
    loadFacePictures(m_state.faceCategoryNames.at(position - 1));
}

void Pickers::bodyVariantChanged()
{
    IconListBox *categories = m_controls.bodyCategories;
    SkinComboBox *combo = m_controls.bodyVariant;
    if (categories == nullptr || combo == nullptr || categories->count() == 0)
        return;
    // Until a category is clicked, the one shown since start (the first) is reloaded.
    if (m_state.selectedBodyCategory == 0)
        m_state.selectedBodyCategory = 1;
    const QString category = categories->itemText(m_state.selectedBodyCategory, 1);
    const QString variant = combo->text() == combo->itemTextAt(1) ? combo->itemTextAt(1) : combo->itemTextAt(2);
    loadBodyPictures(category, variant);
}

QByteArray Pickers::bodyPictureBytes(int item) const
{
    return element(m_state.bodyPictureBytes, item);
}

QByteArray Pickers::facePictureBytes(int item) const
{
    return element(m_state.facePictureBytes, item);
}
