// SPDX-License-Identifier: GPL-3.0-or-later
// composition.json from any bytes, packed into a well-made archive so that the
// fuzzer works on the document rather than on the ZIP. The input is the JSON,
// optionally followed by "\n@@PIC@@\n" and one picture's bytes (without them,
// a small red PNG). The picture is stored under every name the items give, so
// that no item lacks it.

#include "fuzz/composition_promises.h"
#include "fuzz/fuzz_support.h"
#include "runtime/zip_archive.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

const QByteArray kPictureMark("\n@@PIC@@\n");

constexpr int kMostNames = 16;

QStringList pictureEntries(const QByteArray &json)
{
    QStringList names;
    const QJsonArray items = QJsonDocument::fromJson(json).object().value(QStringLiteral("items")).toArray();
    for (const QJsonValue &item : items) {
        const QJsonValue picture = item.toObject().value(QStringLiteral("picture"));
        if (picture.isString() && !names.contains(picture.toString()) && names.size() < kMostNames)
            names.append(picture.toString());
    }
    names.removeAll(CompositionFile::kDocumentEntry);
    return names;
}

QByteArray redPicture()
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    return png;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray red = redPicture();
    const QByteArray input = fuzz::view(data, size);
    const qsizetype mark = input.indexOf(kPictureMark);
    const QByteArray json = mark < 0 ? input : input.left(mark);
    const QByteArray picture = mark < 0 ? red : input.mid(mark + kPictureMark.size());
    QList<ZipArchive::Entry> entries{{CompositionFile::kDocumentEntry, json, true}};
    for (const QString &name : pictureEntries(json))
        entries.append({name, picture, false});
    const QByteArray archive = ZipArchive::write(entries);
    if (archive.isEmpty())
        return 0;  // a name no archive can hold
    fuzz::openAndDraw(archive);
    return 0;
}
