// SPDX-License-Identifier: GPL-3.0-or-later
#include "material/library_import.h"

#include "runtime/new_file.h"
#include "runtime/png_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

#include <unistd.h>

namespace {

// A user's folder never holds this many copies of one name.
constexpr int kMaxAttempts = 100000;

// Characters that make a folder name misread in a list or a shell: C0 and C1
// controls and DEL, line and paragraph separators, and the marks that change
// the direction text runs in (a name could show as something it is not).
bool isControl(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x061C:  // Arabic letter mark
    case 0x200E:  // left-to-right mark
    case 0x200F:  // right-to-left mark
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
        return true;
    default:
        break;
    }
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);  // embeddings, overrides, isolates
}

bool holdsControl(const QString &name)
{
    for (const char32_t c : name.toUcs4()) {
        if (isControl(c))
            return true;
    }
    return false;
}

}  // namespace

QString LibraryImport::copyName(const QString &base, int attempt, const QString &suffix)
{
    const QString tail = attempt <= 1 ? QLatin1Char('.') + suffix : QStringLiteral(" (%1).%2").arg(attempt).arg(suffix);
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    QString kept = base;
    qsizetype bytes = kept.toUtf8().size();
    while (bytes > room && !kept.isEmpty()) {
        // Drop the last whole character: a surrogate pair goes as one.
        qsizetype cut = kept.size() - 1;
        if (cut > 0 && kept.at(cut).isLowSurrogate() && kept.at(cut - 1).isHighSurrogate())
            --cut;
        bytes -= QStringView(kept).mid(cut).toUtf8().size();
        kept.truncate(cut);
    }
    return kept + tail;
}

namespace {

bool keptAsItIs(const OwnPicture &picture)
{
    return !picture.bytes.isEmpty() && (picture.format == "gif" || picture.format == "webp");
}

}  // namespace

QByteArray LibraryImport::storedBytes(const OwnPicture &picture)
{
    if (!picture.pngBytes.isEmpty())
        return picture.pngBytes;
    if (keptAsItIs(picture))
        return picture.bytes;
    return PngWriter::encode(picture.picture);
}

QString LibraryImport::storedSuffix(const OwnPicture &picture)
{
    if (picture.pngBytes.isEmpty() && keptAsItIs(picture))
        return QString::fromLatin1(picture.format);
    return QStringLiteral("png");
}

LibraryImport::Outcome LibraryImport::addPictures(const QString &folder, const QMimeData &data)
{
    Outcome outcome;
    OwnPicture::forEachInMimeData(
        data, QSize(), [&](OwnPicture &&picture) { add(folder, picture, outcome); }, OwnPicture::Frames::Checked);
    return outcome;
}

void LibraryImport::add(const QString &folder, const OwnPicture &picture, Outcome &outcome)
{
    // The outcome keeps what the messages need, not the picture.
    OwnPicture told;
    told.name = picture.name;
    told.path = picture.path;
    told.refusal = picture.refusal;
    outcome.pictures.append(told);
    if (!picture.accepted())
        return;
    const QByteArray bytes = storedBytes(picture);
    const QString suffix = storedSuffix(picture);
    const QString base = picture.baseName();
    int attempt = 0;
    const QString path =
        bytes.isEmpty() || !QDir().mkpath(folder) ? QString() : NewFile::write(folder, bytes, [&](const QString &) {
            ++attempt;
            return attempt <= kMaxAttempts ? copyName(base, attempt, suffix) : QString();
        });
    if (path.isEmpty())
        ++outcome.notWritten;
    else
        outcome.added.append(path);
}

LibraryImport::NameProblem LibraryImport::checkCategoryName(const QString &root, const QString &name)
{
    if (name.trimmed().isEmpty())
        return NameProblem::Empty;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return NameProblem::Separator;
    if (holdsControl(name))
        return NameProblem::ControlCharacter;
    if (name.startsWith(QLatin1Char('.')))
        return NameProblem::LeadingDot;
    if (NewFile::nameTaken(root, name))
        return NameProblem::Exists;
    return NameProblem::None;
}

QString LibraryImport::problemText(NameProblem problem, const QString &name)
{
    switch (problem) {
    case NameProblem::None:
        return {};
    case NameProblem::Empty:
        return QStringLiteral("亲~ 分类名不能是空的哦");
    case NameProblem::Separator:
        return QStringLiteral("亲~ 分类名里不能有 / 或 \\ 哦");
    case NameProblem::LeadingDot:
        return QStringLiteral("亲~ 分类名不能用点开头哦");
    case NameProblem::ControlCharacter:
        return QStringLiteral("亲~ 分类名里不能有换行、制表符这类控制字符哦");
    case NameProblem::Exists:
        return QStringLiteral("亲~ 已经有叫「%1」的分类啦").arg(name);
    }
    return {};
}

bool LibraryImport::createCategory(const QString &root, const QString &name, NameProblem *problem)
{
    const NameProblem found = checkCategoryName(root, name);
    if (problem != nullptr)
        *problem = found;
    if (found != NameProblem::None)
        return false;
    // The root may be missing in a fresh cache; the category itself is made
    // with mkdir, not mkpath, so a folder that appeared meanwhile is not taken over.
    return QDir().mkpath(root) && QDir(root).mkdir(name);
}

bool LibraryImport::folderWritable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}
