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

// The templates the render service offers: every composition file in its
// folders, read once at start. A template's key is its file name without the
// suffix, its name and keywords those it was saved with (the key and none
// otherwise). Its slots are the items marked as slots, in drawing order; a
// composition without any has its captions (the first and the second) as its
// text slots, named caption1 and caption2, each with its words as the default.
class TemplateStore
{
public:
    struct TextSlot
    {
        QString name;
        int itemId = 0;
        QString defaultWords;
    };

    struct PictureSlot
    {
        QString name;
        int itemId = 0;
    };

    struct Template
    {
        QString key;
        QString name;
        QStringList keywords;
        Composition composition;
        QList<TextSlot> texts;
        // The fewest texts a render takes: in order, up to the last slot
        // without default words (a slot with none must be filled).
        int textsMin = 0;
        // Every picture slot must be filled.
        QList<PictureSlot> pictures;
        QSize size;  // of its picture with the defaults, as 保存并复制 draws it
        bool moves = false;
        // A hash of the file it was read from (empty for one made otherwise):
        // with the key, what names the template in a cached answer's hash.
        QByteArray digest;

        // The preview, made once when first asked for (a render is a pure function).
        mutable std::mutex previewMutex;
        mutable QByteArray preview;
    };

    // Reads every composition file in `folder` (not its subfolders), in the
    // order of their keys; a file that is refused is named in `refused`
    // with its reason and left out.
    static TemplateStore load(const QString &folder, QStringList *refused);
    // The same for several folders, one after another; a key met again is
    // the first folder's, and the later file is named in `refused`.
    static TemplateStore load(const QStringList &folders, QStringList *refused);
    // The template a composition makes under `key`.
    static std::shared_ptr<Template> make(const QString &key, const Composition &composition);

    const Template *find(const QString &key) const;
    const QList<std::shared_ptr<const Template>> &all() const { return m_templates; }

    // The list GET /templates answers, as JSON.
    QByteArray listJson() const;

private:
    QList<std::shared_ptr<const Template>> m_templates;
    std::map<QString, std::shared_ptr<const Template>> m_byKey;
};
