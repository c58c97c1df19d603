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
    // A caption colour that asks setObjectText to keep the present one.
    static constexpr quint32 kKeepColour = 0xFF000000;
    // Drawn pictures up to this many pixels are kept ready to blit; larger ones
    // are drawn through a transform on each paint, clipped to what is shown.
    static constexpr qint64 kCachedPixelLimit = 4 * 1024 * 1024;

    // What createObject copies into a new object.
    struct Prototype
    {
        QImage picture;            // null: no picture source
        QString text;              // used when picture is null
        QFont font;
        quint32 textColour = 0;    // COLORREF 0x00BBGGRR
        int zoomH = 1000;          // per mille
        int zoomV = 1000;
        int layer = 0;
        int angle = 0;             // degrees clockwise
        bool rotateFollow = false; // draw the picture turned by angle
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

    // Makes the text the object's source. A colour of kKeepColour, or none, keeps
    // the present colour; the top byte of any other value is ignored. Empty text
    // leaves an empty object: 0 x 0, never drawn, never hit.
    void setObjectText(int id, const QString &text, const std::optional<QFont> &font = std::nullopt,
                       std::optional<quint32> colour = std::nullopt);
    // Decodes PNG bytes, alpha kept. Bytes that do not decode leave the object empty.
    void setObjectPicture(int id, const QByteArray &bytes);
    void setObjectPicture(int id, const QImage &picture);

    // A different layer takes the object out and enters it again above every
    // object whose layer is not greater; setting its own layer changes nothing.
    void setObjectLayer(int id, int layer);
    int objectLayer(int id) const;
    void setObjectVisible(int id, bool visible);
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
    quint32 objectTextColour(int id) const;
    bool objectHasPicture(int id) const;
    // A text object's outline; none (the default) draws the text without one.
    // The outline paints outside the text box but never changes the object's
    // geometry or what hits it, and it stays through changes of text and colour.
    void setObjectOutline(int id, const std::optional<TextOutline> &outline);
    std::optional<TextOutline> objectOutline(int id) const;

    // Ids from the bottom of the drawing to the top.
    QList<int> drawingOrder() const { return m_order; }
    // The topmost visible object with a non-transparent drawn pixel at the point
    // (a text object counts its whole text box); 0 when there is none.
    int objectAt(QPoint point) const;
    int objectAt(int x, int y) const { return objectAt(QPoint(x, y)); }

    // Draws the visible objects that meet the exposed area, bottom first, onto
    // whatever the painter already holds.
    void paint(QPainter &painter, const QRect &exposed) const;

    // Decodes picture bytes the way setObjectPicture does: PNG only, alpha kept.
    static QImage decodePicture(const QByteArray &bytes);
    // COLORREF 0x00BBGGRR to an opaque colour.
    static QColor colourFromColorRef(quint32 colorRef);
    // The default font text objects are drawn in when none is given.
    static QFont defaultFont();

Q_SIGNALS:
    // Something inside the area (box coordinates) has to be drawn again.
    void changed(const QRect &area);

private:
    struct Object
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
        QImage picture;       // premultiplied; null when the source is text or nothing
        QString text;
        QFont font;
        quint32 textColour = 0;
        std::optional<TextOutline> outline;
        QSize unturned;       // zoomed size before turning
        QSize drawn;          // width and height as read back
        mutable QImage cache; // the drawn picture, when small enough to keep
        mutable bool cacheValid = false;
    };

    Object *find(int id);
    const Object *find(int id) const;
    void enterByLayer(int id, int layer);
    void refreshGeometry(Object &object);
    bool turned(const Object &object) const;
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
