// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile reader and writer over any settings file. The input is
// "section\0key\0value\0" and then the file's bytes; a field left out is empty.
// Each run reads the key, writes the value and reads it back.

#include "fuzz/fuzz_support.h"
#include "runtime/private_profile.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

// A name that reads back as it is written: ASCII without blanks, brackets,
// '=' or anything a line could start a section or a comment with.
bool plainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-' || c == u'.';
        if (!plain)
            return false;
    }
    return true;
}

// A value that reads back as it is written: printable ASCII, no blanks at its
// ends (they are trimmed) and not wrapped in one pair of quotes (they are removed).
bool plainValue(const QString &value)
{
    if (value.size() > 1024)
        return false;
    for (const QChar c : value) {
        if (c < u' ' || c > u'~')
            return false;
    }
    if (value.startsWith(u' ') || value.endsWith(u' '))
        return false;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication(false);
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray fields[3];
    qsizetype at = 0;
    for (QByteArray &field : fields) {
        const qsizetype end = input.indexOf('\0', at);
        if (end < 0) {
            field = input.mid(at);
            at = input.size();
            break;
        }
        field = input.mid(at, end - at);
        at = end + 1;
    }
    const QString section = QString::fromUtf8(fields[0]);
    const QString key = QString::fromUtf8(fields[1]);
    const QString value = QString::fromUtf8(fields[2]);

    const QString path = folder->filePath(QStringLiteral("config.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(input.constData() + at, input.size() - at);
    file.close();

    const QString before = PrivateProfile::read(path, section, key);
    fuzz::promise(before.size() <= PrivateProfile::kReadBufferSize - 1, "a value is read through the buffer");
    PrivateProfile::write(path, section, key, value);
    const QString after = PrivateProfile::read(path, section, key);
    fuzz::promise(after.size() <= PrivateProfile::kReadBufferSize - 1, "a written value is read through the buffer");
    if (plainName(section) && plainName(key) && plainValue(value))
        fuzz::promise(after == value, "a written value reads back");
    return 0;
}
