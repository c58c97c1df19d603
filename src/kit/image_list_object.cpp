#include "kit/image_list_object.h"

void ImageListObject::initialise(int width, int height)
{
    m_initialised = true;
    m_width = qMax(0, width);
    m_height = qMax(0, height);
}

int ImageListObject::addPicture(const QByteArray &bytes)
{
    if (!m_initialised || bytes.isEmpty())
        return -1;
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return -1;
    if (m_width > 0 && m_height > 0)
        image = image.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int number = ++m_lastNumber;
    m_pictures.insert(number, image);
    return number;
}

int ImageListObject::handle(int number) const
{
    return m_pictures.contains(number) ? number : -1;
}

QImage ImageListObject::picture(int handle) const
{
    return m_pictures.value(handle);
}

void ImageListObject::release(int handle)
{
    m_pictures.remove(handle);
}

void ImageListObject::release(const QList<int> &handles)
{
    for (const int handle : handles)
        m_pictures.remove(handle);
}
