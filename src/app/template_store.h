// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>

// The templates the render service offers: every composition file in one
// folder, read once at start. A template's key is its file name without the
// suffix; its text slots are its captions (the first and the second), each
// with the words the file holds as its default.
class TemplateStore
{
public:
    struct TextSlot
    {
        QString name;  // "caption1", "caption2"
        int itemId = 0;
        QString defaultWords;
    };

    struct Template
    {
        QString key;
        QString name;
        QStringList keywords;
        Composition composition;
        QList<TextSlot> texts;
        QSize size;  // of its picture with the defaults, as 保存并复制 draws it
        bool moves = false;

        // The preview, made once when first asked for (a render is a pure function).
        mutable std::mutex previewMutex;
        mutable QByteArray preview;
    };

    // Reads every composition file in `folder` (not its subfolders), in the
    // order of their keys; a file that is refused is named in `refused`
    // with its reason and left out.
    static TemplateStore load(const QString &folder, QStringList *refused);

    const Template *find(const QString &key) const;
    const QList<std::shared_ptr<const Template>> &all() const { return m_templates; }

    // The list GET /templates answers, as JSON.
    QByteArray listJson() const;

private:
    QList<std::shared_ptr<const Template>> m_templates;
    std::map<QString, std::shared_ptr<const Template>> m_byKey;
};
