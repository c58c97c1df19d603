// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings_file.h"
#include "kit/popup_menu.h"
#include "material/library_import.h"
#include "material/material_library.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class IconListBox;
class QMimeData;
class SkinComboBox;

// The binder between the material library and MainWindow's pickers: two category
// lists filled at start, two picture lists that follow the library's picture lists,
// and the body variant combo ("no face" / "have face") restored from the settings
// file. The lists, the loads and the reading of a picked picture are the library's;
// this class sets the controls up, forwards their events and shows what the
// library holds.
//
// Invariant, at every moment an event handler can observe: a picture list has as
// many items as the library's matching picture list, and item i shows element
// i - 1 (its thumbnail, made when shown).
//
// The controls belong to MainWindow; the binder connects to their events in the
// constructor and must not outlive them, nor the library.
class Pickers : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        IconListBox *bodyCategories = nullptr;  // 图标列表框EX1_body类
        IconListBox *bodyPictures = nullptr;    // 图标列表框EX1_身体
        IconListBox *facePictures = nullptr;    // 图标列表框EX1_脸型
        IconListBox *faceCategories = nullptr;  // 图标列表框EX1_face类
        SkinComboBox *bodyVariant = nullptr;    // 组合框EX1_身体
    };

    static inline const QString kNoFace = MaterialLibrary::kNoFace;
    static inline const QString kHaveFace = MaterialLibrary::kHaveFace;

    Pickers(MaterialLibrary &library, SettingsFile settings, Controls controls, QObject *parent = nullptr);
    ~Pickers() override;

    // Set-up at start, in this order (MainWindow's created event):
    // the body picture list's cells, the variant combo's two items and the saved variant.
    void setUpBodyPictureListAndVariant();
    // The face picture list's cells.
    void setUpFacePictureList();
    // The body category list: lists RunDirectory/cache/body and loads the first
    // category's "no face" pictures. Pumps events.
    void setUpBodyCategories();
    // The face category list: lists RunDirectory/cache/face and loads the first
    // category. Pumps events.
    void setUpFaceCategories();

    // The handlers of the controls' events (connected by the constructor; public so
    // that the composition root, tests and benchmarks can run them directly).
    // Positions are 1-based; a position outside the list does nothing.
    void bodyCategoryClicked(int position);
    void faceCategoryClicked(int position);
    void bodyVariantChanged();
    void bodyPictureClicked(int item);
    void facePictureClicked(int item);

    MaterialLibrary &library() { return m_library; }

    // Shows a toast: time in ms, the two button texts, the message.
    using Toast = std::function<void(int, const QString &, const QString &, const QString &)>;
    void setToast(Toast toast);
    static constexpr int kToastMs = 1500;

    // Pictures dropped on a picture list: copied into the folder that list
    // shows (LibraryImport), after which the list shows them too. What could not
    // be added, and a missing or unwritable cache folder, are told in a toast.
    // The copying (decoding, converting to PNG, writing) runs on a worker thread,
    // so a large photo never holds the interface; picturesAdded() follows.
    void addDroppedPictures(MaterialLibrary::Side side, const QMimeData &data);
    // Waits until every copy started has finished and been shown.
    void waitForImports();

    // The category lists' right-click menu. Its entries:
    enum CategoryMenuEntry { NewCategory = 1, OpenCategoryFolder = 2 };
    void showCategoryMenu(MaterialLibrary::Side side, int item, const QPoint &screenPoint);
    PopupMenu &categoryMenu() { return m_categoryMenu; }
    // 新建分类: asks for the name in an input window, then createCategory().
    void askNewCategory(MaterialLibrary::Side side);
    // Makes the category, lists it and shows it (as a click on it would); a
    // refused name or a cache that cannot be written is told in a toast.
    bool createCategory(MaterialLibrary::Side side, const QString &name);
    // The folder of category `item` (1-based; 0: the side's root folder), made
    // when missing, opened in the desktop's file manager. Without a program
    // that opens folders the toast says so, and it returns false.
    QString categoryFolder(MaterialLibrary::Side side, int item) const;
    bool openCategoryFolder(MaterialLibrary::Side side, int item);

Q_SIGNALS:
    // The user picked picture `item` (1-based) of a picture list; `bytes` are that
    // file's bytes, read at the click (empty when it could not be read).
    void bodyPicturePicked(int item, const QByteArray &bytes);
    void facePicturePicked(int item, const QByteArray &bytes);
    // A drop onto a picture list has been copied into the folder and the list reloaded.
    void picturesAdded(MaterialLibrary::Side side, int added);

private:
    class Source;
    void fillCategoryList(MaterialLibrary::Side side, IconListBox *list);
    void showPictures(MaterialLibrary::Side side);
    static void setUpPictureList(IconListBox *list, Source *source);
    IconListBox *categoryList(MaterialLibrary::Side side) const;
    void toast(const QString &message);
    // Names a picked file that is no usable picture (damaged, cut off, too
    // large) in a toast, with the reason a paste or drop would give.
    void toastUnusablePick(MaterialLibrary::Side side, int item, const QByteArray &bytes);
    // Whether the cache folder can take new files and folders; tells the user when not.
    bool cacheWritable();
    void importFinished(MaterialLibrary::Side side, const QString &folder, const LibraryImport::Outcome &outcome);

    MaterialLibrary &m_library;
    SettingsFile m_settings;
    Controls m_controls;
    // The picture lists again, watched: they may go before the binder.
    QPointer<IconListBox> m_bodyPictureList;
    QPointer<IconListBox> m_facePictureList;
    std::unique_ptr<Source> m_bodySource;
    std::unique_ptr<Source> m_faceSource;
    Toast m_toast;
    PopupMenu m_categoryMenu;
    MaterialLibrary::Side m_menuSide = MaterialLibrary::Side::Body;
    int m_menuItem = 0;
    // One worker copies dropped pictures into the library, one drop after another.
    QThreadPool m_importPool;
    int m_importsRunning = 0;
};
