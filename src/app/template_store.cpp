// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/template_store.h"

#include "document/composition_file.h"
#include "document/renderer.h"
#include "document/template_slot.h"
#include "export/save_and_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Turns composition files into the entries the render service looks up and lists. load walks the
// folders, has make derive each entry's slots, size and movement from its composition, and then
// stores it both in m_templates, which keeps the loading order for listJson, and in m_byKey, which
// find searches. Both hold the same object, which is const from then on except for its preview
// members. No shown method removes an entry once it is loaded.
TemplateStore TemplateStore::load(const QString &folder, QStringList *refused)
{
    return load(QStringList{folder}, refused);
}

TemplateStore TemplateStore::load(const QStringList &folders, QStringList *refused)
{
    TemplateStore store;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList names =
            dir.entryList({QStringLiteral("*") + CompositionFile::kSuffix}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &fileName : names) {
            const QString key = fileName.chopped(CompositionFile::kSuffix.size());
            // Only loaded templates are in the map, so a refused file does not use up its key: a
            // file of the same name in a later folder can still take it.
            if (store.m_byKey.count(key) != 0) {
                if (refused != nullptr)
                    refused->append(QStringLiteral("「%1」和前面的一个模板同名").arg(dir.filePath(fileName)));
                continue;
            }
            const CompositionFile::Loaded loaded = CompositionFile::read(dir.filePath(fileName));
            if (!loaded.ok()) {
                if (refused != nullptr)
                    refused->append(loaded.reason);
                continue;
            }
            std::shared_ptr<Template> made = make(key, loaded.composition);
            // The hash is taken from the file's bytes in a second reading. When that open fails
            // the template is kept, with an empty digest.
            QFile file(dir.filePath(fileName));
            if (file.open(QIODevice::ReadOnly)) {
                QCryptographicHash hash(QCryptographicHash::Sha256);
                hash.addData(&file);
                made->digest = hash.result();
            }
            std::shared_ptr<const Template> entry = std::move(made);
            // The map entry is made first because the append below moves `entry` away.
            store.m_byKey[entry->key] = entry;
            store.m_templates.append(std::move(entry));
        }
    }
    return store;
}

std::shared_ptr<TemplateStore::Template> TemplateStore::make(const QString &key, const Composition &composition)
{
    auto entry = std::make_shared<Template>();
    entry->key = key;
    entry->name = composition.templateInfo ? composition.templateInfo->name : key;
    if (composition.templateInfo)
        entry->keywords = composition.templateInfo->keywords;
    entry->composition = composition;
    if (TemplateSlot::any(composition)) {
        TemplateSlot::fillDefaults(entry->composition);
        // Slots are read from the composition as passed in, while fillDefaults has changed only
        // the entry's copy.
        for (const int id : TemplateSlot::textSlots(composition)) {
            const TemplateSlot &slot = *composition.item(id)->slot;
            entry->texts.append({slot.name, id, slot.words});
            // The size after the append is the slot's position counted from 1. With default words
            // "a", none and "c", textsMin ends at 2: the first two texts must be given, the third
            // may be left out.
            if (slot.words.isEmpty())
                entry->textsMin = int(entry->texts.size());
        }
        for (const int id : TemplateSlot::pictureSlots(composition))
            entry->pictures.append({composition.item(id)->slot->name, id});
    } else {
        // Without slots the captions stand in. textsMin stays 0 because each has its own words to
        // fall back on, and a missing caption is skipped, so caption2 can be the only text.
        const std::pair<int, const char *> captions[] = {{Composition::kFirstCaptionId, "caption1"},
                                                         {Composition::kSecondCaptionId, "caption2"}};
        for (const auto &[id, name] : captions) {
            const Composition::Item *item = composition.item(id);
            if (item != nullptr && item->kind == Composition::ItemKind::Caption)
                entry->texts.append({QString::fromLatin1(name), id, item->text});
        }
    }
    // Measured on the entry's copy, so it has to follow fillDefaults for the size to be that of
    // the picture with its defaults.
    entry->size = SaveAndCopy::picture(entry->composition).size();
    entry->moves = Renderer::moves(entry->composition);
    return entry;
}

// Gives null for an unknown key. The pointer shares no ownership, so it is good only while the
// store or another holder keeps the template.
const TemplateStore::Template *TemplateStore::find(const QString &key) const
{
    const auto found = m_byKey.find(key);
    return found == m_byKey.end() ? nullptr : found->second.get();
}

QByteArray TemplateStore::listJson() const
{
    QJsonArray list;
    for (const auto &entry : m_templates) {
        QJsonArray texts;
        for (const TextSlot &slot : entry->texts)
            texts.append(
                QJsonObject{{QStringLiteral("name"), slot.name}, {QStringLiteral("default"), slot.defaultWords}});
        QJsonArray pictures;
        for (const PictureSlot &slot : entry->pictures)
            pictures.append(QJsonObject{{QStringLiteral("name"), slot.name}});
        // Pictures have equal min and max because none may be left out. Three texts with textsMin
        // 2 are listed as min 2 and max 3.
        const QJsonObject slots{
            {QStringLiteral("pictures"),
             QJsonObject{{QStringLiteral("min"), int(entry->pictures.size())},
                         {QStringLiteral("max"), int(entry->pictures.size())},
                         {QStringLiteral("slots"), pictures}}},
            {QStringLiteral("texts"),
             QJsonObject{{QStringLiteral("min"), entry->textsMin},
                         {QStringLiteral("max"), int(entry->texts.size())},
                         {QStringLiteral("slots"), texts}}},
        };
        list.append(QJsonObject{
            {QStringLiteral("key"), entry->key},
            {QStringLiteral("name"), entry->name},
            {QStringLiteral("keywords"), QJsonArray::fromStringList(entry->keywords)},
            {QStringLiteral("slots"), slots},
            {QStringLiteral("size"),
             QJsonObject{{QStringLiteral("width"), entry->size.width()},
                         {QStringLiteral("height"), entry->size.height()}}},
            {QStringLiteral("moves"), entry->moves},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("templates"), list}}).toJson(QJsonDocument::Compact);
}
