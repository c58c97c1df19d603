#include "material/pickers.h"

#include "kit/icon_list_box.h"
#include "kit/skin_combo_box.h"

#include <utility>

namespace {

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
    Source(MaterialLibrary &library, MaterialLibrary::Side side)
        : m_library(library)
        , m_side(side)
    {
    }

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

    void wanted(int firstShown, int lastShown, int firstAround, int lastAround, const QSize &box, bool stretch) override
    {
        m_library.wantThumbnails(m_side, firstShown, lastShown, firstAround, lastAround, box, stretch);
    }

private:
    MaterialLibrary &m_library;
    MaterialLibrary::Side m_side;
};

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
    connect(&m_library, &MaterialLibrary::picturesChanged, this, &Pickers::showPictures);
    connect(&m_library, &MaterialLibrary::thumbnailsMade, this, [this] {
        for (IconListBox *list : {m_bodyPictureList.data(), m_facePictureList.data()}) {
            if (list != nullptr)
                list->picturesChanged();
        }
    });
}

Pickers::~Pickers()
{
    // The lists may outlive the binder; they must not ask a source that is gone.
    for (IconListBox *list : {m_bodyPictureList.data(), m_facePictureList.data()}) {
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
    list->setItemHeight(list->itemWidth());
    list->defineField(1, IconListBox::FieldKind::Picture, 0, 0, list->itemWidth(), list->itemHeight(), 0);
    list->setPictureSource(source);
}

void Pickers::setUpBodyPictureListAndVariant()
{
    setUpPictureList(m_controls.bodyPictures, m_bodySource.get());

    SkinComboBox *combo = m_controls.bodyVariant;
    if (combo != nullptr && combo->count() == 0) {
        combo->addItemText(kNoFace);
        combo->addItemText(kHaveFace);
    }
    const QString saved = m_settings.read(SettingsFile::kComboSection, SettingsFile::kBodyKey);
    m_library.setSavedBodyVariant(saved);
    // Any saved text other than empty or "no face" restores the second variant.
    const int item = saved.isEmpty() || saved == kNoFace ? 1 : 2;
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
    if (m_library.categoryCount(MaterialLibrary::Side::Face) >= 1) {
        list->setCurrentItem(1);
        m_library.loadFacePictures(m_library.categoryNames(MaterialLibrary::Side::Face).constFirst());
    }
}

void Pickers::fillCategoryList(MaterialLibrary::Side side, IconListBox *list)
{
    const int count = m_library.scanCategories(side);
    const QList<QString> &names = m_library.categoryNames(side);
    list->clear();
    for (int i = 1; i <= count; ++i) {
        list->insertItem(-1, false);
        list->setItemText(i, 1, names.at(i - 1));
    }
    list->refresh();
}

void Pickers::showPictures(MaterialLibrary::Side side)
{
    IconListBox *list = side == MaterialLibrary::Side::Body ? m_controls.bodyPictures : m_controls.facePictures;
    if (list == nullptr)
        return;
    if (list->count() > 0)
        list->clear();
    list->appendItems(m_library.pictureCount(side));
    list->refresh();
}

void Pickers::bodyCategoryClicked(int position)
{
    if (position < 1 || position > m_library.categoryCount(MaterialLibrary::Side::Body))
        return;
    m_library.setSelectedBodyCategory(position);
    const QString variant = m_controls.bodyVariant != nullptr ? m_controls.bodyVariant->text() : QString();
    m_library.loadBodyPictures(m_library.categoryNames(MaterialLibrary::Side::Body).at(position - 1), variant);
}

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
    if (categories == nullptr || combo == nullptr || categories->count() == 0)
        return;
    // Until a category is clicked, the one shown since start (the first) is reloaded.
    if (m_library.selectedBodyCategory() == 0)
        m_library.setSelectedBodyCategory(1);
    const QString category = categories->itemText(m_library.selectedBodyCategory(), 1);
    const QString variant = combo->text() == combo->itemTextAt(1) ? combo->itemTextAt(1) : combo->itemTextAt(2);
    m_library.loadBodyPictures(category, variant);
}

void Pickers::bodyPictureClicked(int item)
{
    const std::optional<QByteArray> bytes = m_library.pickedPictureBytes(MaterialLibrary::Side::Body, item);
    if (bytes.has_value())
        Q_EMIT bodyPicturePicked(item, *bytes);
}

void Pickers::facePictureClicked(int item)
{
    const std::optional<QByteArray> bytes = m_library.pickedPictureBytes(MaterialLibrary::Side::Face, item);
    if (bytes.has_value())
        Q_EMIT facePicturePicked(item, *bytes);
}
