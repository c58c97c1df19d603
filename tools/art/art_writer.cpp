// SPDX-License-Identifier: GPL-3.0-or-later
#include "art_writer.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

// Saves images as PNG and painted scenes as SVG below one root folder. Both routes create the
// target folder first, then either add the relative path to the written list or set the failure
// flag, which later successes do not clear. The canvas helper is static and shares none of that
// state.
ArtWriter::ArtWriter(const QString &root) : m_root(root) {}

QImage ArtWriter::canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool ArtWriter::write(const QString &relativePath, const QImage &image)
{
    const QString path = m_root.filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        m_failed = true;
        return false;
    }
    // Straight (non-premultiplied) alpha keeps the PNG a true RGBA file.
    QImageWriter writer(path, "png");
    writer.setQuality(0); // smallest file: full zlib compression
    const bool ok = writer.write(image.convertToFormat(QImage::Format_ARGB32));
    if (ok)
        m_written << relativePath;
    else
        m_failed = true;
    return ok;
}

bool ArtWriter::writeSvg(const QString &relativePath, int width, int height, const QString &title,
                         const std::function<void(QPainter &)> &paint)
{
    const QString path = m_root.filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        m_failed = true;
        return false;
    }
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(title);
    QPainter painter;
    bool ok = painter.begin(&svg);
    if (ok) {
        paint(painter);
        ok = painter.end();
    }
    // The size is checked only after end() has let the generator finish the file, so an SVG that
    // stayed empty counts as a failure even when painting itself reported success.
    ok = ok && QFileInfo(path).size() > 0;
    if (ok)
        m_written << relativePath;
    else
        m_failed = true;
    return ok;
}
