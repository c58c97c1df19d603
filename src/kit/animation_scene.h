#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTransform>

#include <map>
#include <optional>

class QPainter;

// The animation box's model: a list of picture and text objects drawn from the
// bottom up, addressed by ids issued from 1 upward and never reused. It runs
// without a widget; AnimationBox paints it and turns mouse input into events.
//
// Geometry contract: left and top are whole pixels in box coordinates; width and
// height are those of the drawn picture, after zoom and, for a turned picture,
// the bounding box of the turned rectangle. Every read of a missing id gives 0.
class AnimationScene : public QObject
{
    Q_OBJECT
public:
    // The COLORREF value that the caption boxes send to mean "keep the present colour".
    static constexpr quint32 kKeepColorRef = 0xFF000000;
    // Drawn pictures up to this many pixels are kept ready to blit; larger ones
    // are drawn through a transform on each paint, clipped to what is shown.
    static constexpr qint64 kCachedPixelLimit = 4 * 1024 * 1024;

    // What createObject copies into a new object.
    struct Prototype
    {
        QImage picture;  // null: no picture source
        QString text;    // used when picture is null
        QFont font;
        QColor textColour = Qt::black;
        int zoomH = 1000;  // per mille
        int zoomV = 1000;
        int layer = 0;
        int angle = 0;              // degrees clockwise
        bool rotateFollow = false;  // draw the picture turned by angle
        bool hittable = true;       // false: presses pass through to what lies beneath
    };

    // An edge drawn around a text object's letters, under their fill, with
    // round joins. width: how far the edge reaches past the letters, in the
    // text's own pixels (it grows with the object's zoom).
    struct TextOutline
    {
        QColor colour;
        qreal width = 0;
    };

    explicit AnimationScene(QObject *parent = nullptr);
    ~AnimationScene() override;

    // Creates an object with the top-left corner at (x, y) and enters it above
    // every object whose layer is not greater than its own.
    int createObject(const Prototype &prototype, int x, int y, bool visible);
    // An id not in the scene is ignored.
    void destroyObject(int id);
    int objectCount() const { return static_cast<int>(m_objects.size()); }
    bool contains(int id) const { return m_objects.count(id) != 0; }

    // Makes the text the object's source. No colour keeps the present one; a
    // colour is stored opaque. Empty text leaves an empty object: 0 x 0, never
    // drawn, never hit.
    void setObjectText(int id, const QString &text, const std::optional<QFont> &font = std::nullopt,
                       const std::optional<QColor> &colour = std::nullopt);
    // Decodes PNG bytes, alpha kept. Bytes that do not decode leave the object empty.
    void setObjectPicture(int id, const QByteArray &bytes);
    void setObjectPicture(int id, const QImage &picture);

    // A different layer takes the object out and enters it again above every
    // object whose layer is not greater; setting its own layer changes nothing.
    void setObjectLayer(int id, int layer);
    int objectLayer(int id) const;
    void setObjectVisible(int id, bool visible);
    void setObjectHittable(int id, bool hittable);
    bool objectHittable(int id) const;
    bool objectVisible(int id) const;
    void moveObject(int id, int x, int y);
    int objectLeft(int id) const;
    int objectTop(int id) const;
    int objectWidth(int id) const;
    int objectHeight(int id) const;
    QRect objectRect(int id) const;
    // Stores the angle modulo 360 in 0-359 and keeps the object's centre:
    // new left = old left + trunc(old width / 2) - trunc(new width / 2), top likewise.
    void setObjectAngle(int id, int angle);
    int objectAngle(int id) const;
    // Zoom values of 0 or less are ignored; width = source width * h / 1000, rounded.
    void setObjectZoom(int id, int h, int v);
    void setObjectZoom(int id, int zoom) { setObjectZoom(id, zoom, zoom); }
    int objectZoomH(int id) const;
    int objectZoomV(int id) const;
    QString objectText(int id) const;
    QFont objectFont(int id) const;
    QColor objectTextColour(int id) const;
    bool objectHasPicture(int id) const;
    // A text object's outline; none (the default) draws the text without one.
    // The outline paints outside the text box but never changes the object's
    // geometry or what hits it, and it stays through changes of text and colour.
    void setObjectOutline(int id, const std::optional<TextOutline> &outline);
    std::optional<TextOutline> objectOutline(int id) const;
    // Mirrors the object about its own centre along its own axes: a turned
    // picture flips along its turned axes. The size and place do not change.
    void setObjectFlip(int id, bool horizontal, bool vertical);
    bool objectFlippedH(int id) const;
    bool objectFlippedV(int id) const;

    // Everything an object is made of, as read back and as given to
    // restoreObject. The picture is shared, not copied.
    struct ObjectState
    {
        int id = 0;
        int left = 0;
        int top = 0;
        bool visible = true;
        int layer = 0;
        int zoomH = 1000;
        int zoomV = 1000;
        int angle = 0;
        bool rotateFollow = false;
        bool flipH = false;
        bool flipV = false;
        bool hittable = true;
        QImage picture;  // premultiplied; null when the source is text or nothing
        QString text;
        QFont font;
        QColor textColour = Qt::black;
        std::optional<TextOutline> outline;
    };
    // The object's state; nullopt for an id not in the scene.
    std::optional<ObjectState> objectState(int id) const;
    // Puts an object back into the drawing order directly beneath the object
    // `beneath` (0 or a missing id: on top), moved as little as its layer needs
    // to keep the order sorted by layer. An object of that id that is still in
    // the scene keeps its picture, text, font, colour and visibility and takes
    // the state's place, layer, zoom, angle and flip; a missing one is created
    // whole from the state, under its old id. Ids are never issued twice:
    // an id the scene never issued is ignored.
    void restoreObject(const ObjectState &state, int beneath);

    // Ids from the bottom of the drawing to the top.
    QList<int> drawingOrder() const { return m_order; }
    // The topmost visible hittable object with a non-transparent drawn pixel at
    // the point (a text object counts its whole text box); 0 when there is none.
    int objectAt(QPoint point) const;
    int objectAt(int x, int y) const { return objectAt(QPoint(x, y)); }

    // Draws the visible objects that meet the exposed area, bottom first, onto
    // whatever the painter already holds.
    void paint(QPainter &painter, const QRect &exposed) const;

    // Decodes picture bytes the way setObjectPicture does: PNG only, alpha kept.
    static QImage decodePicture(const QByteArray &bytes);
    // COLORREF 0x00BBGGRR to an opaque colour; the top byte is ignored.
    static QColor colourFromColorRef(quint32 colorRef);
    // A caption box's COLORREF: kKeepColorRef keeps the present colour (nullopt).
    static std::optional<QColor> captionColour(quint32 colorRef);
    // The default font text objects are drawn in when none is given.
    static QFont defaultFont();

Q_SIGNALS:
    // Something inside the area (box coordinates) has to be drawn again.
    void changed(const QRect &area);

private:
    struct Object : ObjectState
    {
        QSize unturned;        // zoomed size before turning
        QSize drawn;           // width and height as read back
        mutable QImage cache;  // the drawn picture, when small enough to keep
        mutable bool cacheValid = false;
    };

    Object *find(int id);
    const Object *find(int id) const;
    void enterByLayer(int id, int layer);
    void refreshGeometry(Object &object);
    bool turned(const Object &object) const;
    // Object pixels to drawn pixels: the turn and the flip about the centre.
    QTransform placement(const Object &object) const;
    void placeInOrder(int id, int beneath);
    bool hits(const Object &object, QPoint point) const;
    void drawObject(QPainter &painter, const Object &object) const;
    const QImage &cachedPicture(const Object &object) const;
    void notify(const QRect &area);
    static int outlineReach(const Object &object);

    std::map<int, Object> m_objects;
    QList<int> m_order;
    int m_lastId = 0;
    // The farthest any outline has reached past its text box; every changed
    // area grows by it, so moved or removed outlines leave nothing behind.
    int m_outlineReach = 0;
};
