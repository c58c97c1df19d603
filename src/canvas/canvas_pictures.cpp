// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/canvas_pictures.h"

#include <QFile>

namespace {

// Reads both pictures afresh from the Qt resources on each call, with no cache; a failed open
// shows only as empty bytes.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

}  // namespace

CanvasPictures CanvasPictures::stored()
{
    return {readResource(QStringLiteral(":/pictures/notice_card.png")),
            readResource(QStringLiteral(":/pictures/rotate_handle.png"))};
}
