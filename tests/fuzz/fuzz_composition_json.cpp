// SPDX-License-Identifier: GPL-3.0-or-later
// composition.json from any bytes, packed into a well-made archive so that the
// fuzzer works on the document rather than on the ZIP. The input is the JSON,
// optionally followed by "\n@@PIC@@\n" and one picture's bytes; the picture is
// stored under the name the first picture item gives (pictures/p.png when none
// does).

#include "fuzz/composition_promises.h"
#include "fuzz/fuzz_support.h"
#include "runtime/zip_archive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray kPictureMark("\n@@PIC@@\n");

QString pictureEntry(const QByteArray &json)
{
    const QJsonArray items = QJsonDocument::fromJson(json).object().value(QStringLiteral("items")).toArray();
    for (const QJsonValue &item : items) {
        const QJsonValue picture = item.toObject().value(QStringLiteral("picture"));
        if (picture.isString())
            return picture.toString();
    }
    return QStringLiteral("pictures/p.png");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::view(data, size);
    const qsizetype mark = input.indexOf(kPictureMark);
    const QByteArray json = mark < 0 ? input : input.left(mark);
    QList<ZipArchive::Entry> entries{{CompositionFile::kDocumentEntry, json, true}};
    if (mark >= 0) {
        const QString name = pictureEntry(json);
        if (name != CompositionFile::kDocumentEntry)
            entries.append({name, input.mid(mark + kPictureMark.size()), false});
    }
    const QByteArray archive = ZipArchive::write(entries);
    if (archive.isEmpty())
        return 0;  // a name no archive can hold
    fuzz::openAndDraw(archive);
    return 0;
}
