#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>

// The program-wide picture store that icon list items show pictures from.
// A picture is added from file bytes and known by its number; an icon list item
// shows it by its handle. Numbers and handles are never reused.
class ImageListObject
{
public:
    ImageListObject() = default;

    // Must be called before the first add; width and height 0 keep every picture's own size.
    void initialise(int width = 0, int height = 0);
    bool initialised() const { return m_initialised; }

    // Decodes the bytes; returns the new picture's number, or -1 when they are not a picture.
    int addPicture(const QByteArray &bytes);
    // The handle an icon list item shows for a picture number; -1 when out of range.
    int handle(int number) const;
    // The picture behind a handle; a null image for an unknown handle.
    QImage picture(int handle) const;
    // Releases pictures that are no longer shown (the pictures of an earlier load);
    // their handles then resolve to nothing. Unknown handles are ignored.
    void release(int handle);
    void release(const QList<int> &handles);
    int pictureCount() const { return static_cast<int>(m_pictures.size()); }

private:
    bool m_initialised = false;
    int m_width = 0;
    int m_height = 0;
    int m_lastNumber = 0;
    QHash<int, QImage> m_pictures;  // keyed by number; the handle is the number
};
