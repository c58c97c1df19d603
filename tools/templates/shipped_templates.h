// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QList>
#include <QString>

// The templates that ship with the sample library, each made from the
// library's own bodies, faces and props: a body whose face is a round avatar
// slot (two bodies for 贴贴), props, and one to three text slots. Made the
// same way every time, so the files are the same bytes on the same set-up.
class ShippedTemplates
{
public:
    struct Entry
    {
        QString key;  // the file's name without .pelmora
        Composition composition;
    };

    // `sample` is resources/sample; empty when a picture of it cannot be read.
    static QList<Entry> all(const QString &sample);
};
