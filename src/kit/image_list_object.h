#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>

// The program-wide picture store that icon list items show pictures from.
// A picture is added from file bytes and known by its number; an icon list item
// shows it by its handle. Numbers and handles are never reused.
//
// Adding checks that the bytes are a whole picture without decoding a PNG (its
// chunk structure is walked), so a category of hundreds of files is added in a few
// milliseconds; the pixels are decoded when a picture is first shown. The store
// shares the bytes it is given rather than copying them.
class ImageListObject
{
public:
    // One stored picture: its bytes and size, decoded on request. A cheap value that
    // shares the bytes, so a list item can keep showing a picture the store released.
    class Picture
    {
    public:
        Picture() = default;
        bool isNull() const { return m_size.isEmpty(); }
        // The size the picture is shown at (its own, or the store's fixed size).
        QSize size() const;
        // Decodes the picture (at size()); a null image when the pixels turn out to
        // be damaged. Every call decodes: keep the result.
        QImage image() const;
        // Identifies the picture for caches.
        qint64 key() const { return m_key; }

    private:
        friend class ImageListObject;
        QByteArray m_bytes;
        QImage m_decoded;  // for formats checked by decoding them
        QSize m_size;      // the picture's own size
        QSize m_fixed;     // the store's width and height, empty: own size
        qint64 m_key = 0;
    };

    ImageListObject() = default;

    // Must be called before the first add; width and height 0 keep every picture's own
    // size, otherwise every picture is scaled to fit that size with its aspect kept.
    void initialise(int width = 0, int height = 0);
    bool initialised() const { return m_initialised; }

    // Returns the new picture's number, or -1 when the bytes are not a picture
    // (empty, not a known picture format, cut off, or too large to decode).
    int addPicture(const QByteArray &bytes);
    // The handle an icon list item shows for a picture number; -1 when out of range.
    int handle(int number) const;
    // The stored picture behind a handle; a null Picture for an unknown handle.
    Picture stored(int handle) const;
    // The decoded picture behind a handle; a null image for an unknown handle.
    QImage picture(int handle) const;
    // Releases pictures that are no longer shown (the pictures of an earlier load);
    // their handles then resolve to nothing. Unknown handles are ignored.
    void release(int handle);
    void release(const QList<int> &handles);
    int pictureCount() const { return static_cast<int>(m_pictures.size()); }

    // The size of a PNG whose chunks are all present and well-formed; an empty size otherwise.
    static QSize wellFormedPngSize(const QByteArray &bytes);

private:
    bool m_initialised = false;
    int m_width = 0;
    int m_height = 0;
    int m_lastNumber = 0;
    QHash<int, Picture> m_pictures;  // keyed by number; the handle is the number
};
