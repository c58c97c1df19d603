// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class QImage;
class QIODevice;

// Qt's image writer for one format, taken from the plugin that names it.
//
// Asked for a format, QImageWriter loads every image plugin in turn (each with
// its libraries: TIFF, MNG, SVG, ...) until one says it writes that format;
// with the JPEG plugin last, a program that writes one JPEG has loaded them
// all. Here the plugin's file is found by its name in Qt's plugin folders and
// only it is loaded, once per process; the handler it makes is the one
// QImageWriter would have used, with the same options, so the bytes are the same.
namespace ImagePlugin {

// Writes `image` as `format` ("jpeg", "webp", "gif", ...: the plugin's file is
// libq<format>.so) at `quality` (-1: the plugin's own) to `device`. Falls back
// to QImageWriter when no plugin file of that name reads; false when the
// picture could not be written.
bool write(const QImage &image, QIODevice *device, const QByteArray &format, int quality);

}  // namespace ImagePlugin
