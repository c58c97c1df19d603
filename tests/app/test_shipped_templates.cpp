// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/template_store.h"
#include "document/template_slot.h"
#include "kit/font_substitutions.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

// The templates that ship with the sample library, read as the render service reads them.
class TestShippedTemplates : public QObject
{
    Q_OBJECT

    TemplateStore m_store;

private Q_SLOTS:
    void initTestCase()
    {
        FontSubstitutions::install();
        QStringList refused;
        m_store = TemplateStore::load(QStringLiteral(PELMORA_SOURCE_DIR "/resources/sample/template"), &refused);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u'\n')));
    }

    // Twelve, each with one or two picture slots (round avatars) and one to
    // three text slots, a Chinese name and keywords; four or more move.
    void twelveTemplatesOfTheirKind()
    {
        QCOMPARE(m_store.all().size(), 12);
        static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
        int moving = 0;
        QStringList names;
        for (const auto &entry : m_store.all()) {
            QVERIFY2(entry->pictures.size() >= 1 && entry->pictures.size() <= 2, qPrintable(entry->key));
            QVERIFY2(entry->texts.size() >= 1 && entry->texts.size() <= 3, qPrintable(entry->key));
            QVERIFY2(chinese.match(entry->name).hasMatch(), qPrintable(entry->name));
            QVERIFY2(!entry->keywords.isEmpty(), qPrintable(entry->key));
            QVERIFY(!names.contains(entry->name));
            names << entry->name;
            for (const TemplateStore::PictureSlot &slot : entry->pictures)
                QCOMPARE(entry->composition.item(slot.itemId)->slot->crop, TemplateSlot::Crop::Circle);
            QCOMPARE(entry->size, QSize(400, 400));
            moving += entry->moves ? 1 : 0;
        }
        QVERIFY2(moving >= 4, qPrintable(QString::number(moving)));
        for (const QString &name : {QStringLiteral("摸摸"), QStringLiteral("别催了"), QStringLiteral("震惊"),
                                    QStringLiteral("点赞")})
            QVERIFY2(names.contains(name), qPrintable(name));
    }

    // Every template's default words fit their boxes.
    void theDefaultWordsFit()
    {
        for (const auto &entry : m_store.all())
            for (const TemplateStore::TextSlot &slot : entry->texts)
                QVERIFY2(TemplateSlot::textFits(entry->composition, slot.itemId),
                         qPrintable(entry->key + u' ' + slot.name));
    }
};

QTEST_MAIN(TestShippedTemplates)
#include "test_shipped_templates.moc"
