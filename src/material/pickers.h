#pragma once

#include "core/settings_file.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

struct AppState;
class IconListBox;
class SkinComboBox;

// The body and face pickers: two category lists filled from the material folders
// at start, two picture lists refilled at every category click or variant change,
// and the body variant combo ("no face" / "have face") restored from the settings
// file. Every listed picture's file bytes are kept in AppState for the canvas.
//
// Invariant, at every moment an event handler can observe: item i of a picture
// list shows the file whose bytes are element i - 1 of the matching bytes list and
// whose ImageListObject handle is element i - 1 of the matching handle list, all
// three of the same length. Listing pumps events, so a click can start a second
// load inside a first; the later load wins and the overtaken one stops without
// touching the lists again.
//
// The controls belong to MainWindow; the pickers connect to their events in the
// constructor and must not outlive them.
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

    static inline const QString kNoFace = QStringLiteral("no face");
    static inline const QString kHaveFace = QStringLiteral("have face");
    static inline const QString kPicturePattern = QStringLiteral("*.png");
    // A material file larger than this is not read: it is listed with empty bytes.
    static constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;

    Pickers(AppState &state, QString runDirectory, SettingsFile settings, Controls controls,
            QObject *parent = nullptr);

    // Set-up at start, in this order (MainWindow's created event, after the
    // ImageListObject has been initialised):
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

    // Lists the subfolders of `root` into `names` and as the items of `list`
    // (both emptied first, so item i shows name i); returns how many.
    static int fillCategoryList(const QString &root, IconListBox *list, QList<QString> &names);

    // Refill a picture list from RunDirectory/cache/body/<category>/<variant> (an
    // empty variant is "no face") or RunDirectory/cache/face/<category>. Pump events.
    void loadBodyPictures(const QString &category, const QString &variant);
    void loadFacePictures(const QString &category);

    // The handlers of the controls' events (connected by the constructor; public so
    // that the composition root and tests can run them directly). Positions are 1-based;
    // a position outside the list does nothing.
    void bodyCategoryClicked(int position);
    void faceCategoryClicked(int position);
    void bodyVariantChanged();

    // The bytes handed over for a picture item (1-based); empty out of range.
    QByteArray bodyPictureBytes(int item) const;
    QByteArray facePictureBytes(int item) const;

    QString bodyRoot() const;
    QString faceRoot() const;

Q_SIGNALS:
    // The user clicked picture `item` (1-based) of a picture list; its file bytes are
    // AppState::bodyPictureBytes[item - 1] (facePictureBytes for faces) at this moment.
    void bodyPictureClicked(int item);
    void facePictureClicked(int item);

private:
    struct Side
    {
        IconListBox *list = nullptr;
        QList<QByteArray> *bytes = nullptr;
        QList<int> *handles = nullptr;
        quint64 *generation = nullptr;
    };
    Side bodySide();
    Side faceSide();
    void loadPictures(const Side &side, const QString &folder);
    void releasePictures(QList<int> &handles);
    static void setUpPictureList(IconListBox *list);

    AppState &m_state;
    QString m_runDirectory;
    SettingsFile m_settings;
    Controls m_controls;
    // Raised by every load of a side: a load that finds it changed after listing
    // was overtaken by a later one.
    quint64 m_bodyGeneration = 0;
    quint64 m_faceGeneration = 0;
};
