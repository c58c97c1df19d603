// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/template_store.h"

#include "document/composition_file.h"
#include "document/renderer.h"
#include "export/save_and_copy.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TemplateStore TemplateStore::load(const QString &folder, QStringList *refused)
{
    TemplateStore store;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + CompositionFile::kSuffix}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &fileName : names) {
        const CompositionFile::Loaded loaded = CompositionFile::read(dir.filePath(fileName));
        if (!loaded.ok()) {
            if (refused != nullptr)
                refused->append(loaded.reason);
            continue;
        }
        auto entry = std::make_shared<Template>();
        entry->key = fileName.chopped(CompositionFile::kSuffix.size());
        entry->name = entry->key;
        entry->composition = loaded.composition;
        const std::pair<int, const char *> captions[] = {{Composition::kFirstCaptionId, "caption1"},
                                                         {Composition::kSecondCaptionId, "caption2"}};
        for (const auto &[id, name] : captions) {
            const Composition::Item *item = entry->composition.item(id);
            if (item != nullptr && item->kind == Composition::ItemKind::Caption)
                entry->texts.append({QString::fromLatin1(name), id, item->text});
        }
        entry->size = SaveAndCopy::picture(entry->composition).size();
        entry->moves = Renderer::moves(entry->composition);
        store.m_byKey[entry->key] = entry;
        store.m_templates.append(std::move(entry));
    }
    return store;
}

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
        const QJsonObject slots{
            {QStringLiteral("pictures"),
             QJsonObject{
                 {QStringLiteral("min"), 0}, {QStringLiteral("max"), 0}, {QStringLiteral("slots"), QJsonArray()}}},
            {QStringLiteral("texts"),
             QJsonObject{{QStringLiteral("min"), 0},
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
