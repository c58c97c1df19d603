// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

// Writes finished pictures below one root folder, creating folders as needed, and keeps the list
// of what it wrote. A failed write is remembered so the tool can exit with an error.
class ArtWriter
{
public:
    explicit ArtWriter(const QString &root);

    // A transparent ARGB canvas of the given size, ready to paint on.
    static QImage canvas(int width, int height);

    bool write(const QString &relativePath, const QImage &image);
    // An SVG file of the given size, drawn by paint with the same QPainter calls as a picture.
    bool writeSvg(const QString &relativePath, int width, int height, const QString &title,
                  const std::function<void(QPainter &)> &paint);

    QStringList written() const { return m_written; }
    bool failed() const { return m_failed; }

private:
    QDir m_root;
    QStringList m_written;
    bool m_failed = false;
};
