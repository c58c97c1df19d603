#include "runtime/private_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QString decode936(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder(bytes);
}

QByteArray encode936(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder(text);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray &bytes)
{
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && isBlank(bytes.at(start)))
        ++start;
    while (end > start && (isBlank(bytes.at(end - 1)) || bytes.at(end - 1) == '\r'))
        --end;
    return bytes.mid(start, end - start);
}

// One physical line of the file, kept with its own line end so untouched lines
// are written back exactly as they were.
struct Line
{
    QByteArray content;  // without the line end
    QByteArray ending;   // "\r\n", "\n" or empty for a last line without a break
};

QList<Line> splitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        if (nl < 0) {
            lines.append({data.mid(pos), {}});
            break;
        }
        qsizetype end = nl;
        QByteArray ending("\n");
        if (end > pos && data.at(end - 1) == '\r') {
            --end;
            ending = "\r\n";
        }
        lines.append({data.mid(pos, end - pos), ending});
        pos = nl + 1;
    }
    return lines;
}

// The section name of a "[name]" line, or a null array when the line is no section line.
QByteArray sectionName(const QByteArray &content)
{
    const QByteArray trimmed = trimBlanks(content);
    if (!trimmed.startsWith('['))
        return {};
    const qsizetype close = trimmed.indexOf(']');
    const QByteArray name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    return trimBlanks(name).isNull() ? QByteArray("") : trimBlanks(name);
}

bool namesMatch(const QByteArray &stored, const QString &wanted)
{
    return QString::compare(decode936(stored), wanted, Qt::CaseInsensitive) == 0;
}

// Key part of a "key=value" line; null when the line holds no '='.
QByteArray keyName(const QByteArray &content)
{
    const qsizetype eq = content.indexOf('=');
    if (eq < 0)
        return {};
    return trimBlanks(content.left(eq));
}

struct Location
{
    qsizetype sectionLine = -1;  // index of the section's header line
    qsizetype keyLine = -1;      // index of the key's line
    qsizetype lastEntry = -1;    // last non-blank line belonging to the section
};

Location locate(const QList<Line> &lines, const QString &section, const QString &key)
{
    Location loc;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray name = sectionName(lines.at(i).content);
        if (!name.isNull()) {
            if (loc.sectionLine >= 0)
                break;  // the next section starts
            if (namesMatch(name, section)) {
                loc.sectionLine = i;
                loc.lastEntry = i;
            }
            continue;
        }
        if (loc.sectionLine < 0)
            continue;
        if (!trimBlanks(lines.at(i).content).isEmpty())
            loc.lastEntry = i;
        if (loc.keyLine < 0) {
            const QByteArray k = keyName(lines.at(i).content);
            if (!k.isNull() && namesMatch(k, key))
                loc.keyLine = i;
        }
    }
    return loc;
}

QByteArray valueOf(const QByteArray &content)
{
    QByteArray value = trimBlanks(content.mid(content.indexOf('=') + 1));
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

// At most limit bytes, never ending inside a double-byte character.
QByteArray clip936(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype i = 0;
    while (i < limit) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const qsizetype step = (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return bytes.left(i);
}

}  // namespace

QString PrivateProfile::trimFront(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() <= 32)
        ++i;
    return text.mid(i);
}

QString PrivateProfile::read(const QString &path, const QString &section, const QString &key)
{
    const QString p = trimFront(path);
    const QString s = trimFront(section);
    const QString k = trimFront(key);
    if (p.isEmpty() || s.isEmpty() || k.isEmpty())
        return {};

    QFile file(p);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<Line> lines = splitLines(file.readAll());
    const Location loc = locate(lines, s, k);
    if (loc.keyLine < 0)
        return {};
    return decode936(clip936(valueOf(lines.at(loc.keyLine).content), kReadBufferSize - 1));
}

void PrivateProfile::write(const QString &path, const QString &section, const QString &key,
                           const QString &value)
{
    const QString p = trimFront(path);
    const QString s = trimFront(section);
    const QString k = trimFront(key);
    if (p.isEmpty() || s.isEmpty() || k.isEmpty())
        return;
    const QFileInfo info(p);
    if (info.isDir() || !info.absoluteDir().exists())
        return;  // never create folders

    QByteArray data;
    if (info.exists()) {
        QFile in(p);
        if (!in.open(QIODevice::ReadOnly))
            return;  // unreadable: do not clobber what we cannot see
        data = in.readAll();
    }

    QList<Line> lines = splitLines(data);
    const Location loc = locate(lines, s, k);
    const QByteArray crlf("\r\n");

    if (loc.keyLine >= 0) {
        Line &line = lines[loc.keyLine];
        line.content = keyName(line.content) + '=' + encode936(value);
        if (line.ending.isEmpty())
            line.ending = crlf;
    } else if (loc.sectionLine >= 0) {
        Line &last = lines[loc.lastEntry];
        if (last.ending.isEmpty())
            last.ending = crlf;
        lines.insert(loc.lastEntry + 1, Line{encode936(k) + '=' + encode936(value), crlf});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = crlf;
        lines.append(Line{'[' + encode936(s) + ']', crlf});
        lines.append(Line{encode936(k) + '=' + encode936(value), crlf});
    }

    QByteArray out;
    out.reserve(data.size() + 64);
    for (const Line &line : lines)
        out += line.content + line.ending;

    // Write beside the file and swap it in, so a failed write never leaves half a file.
    QSaveFile file(p);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(out);
    file.commit();
}

bool PrivateProfile::exists(const QString &path)
{
    const QString p = trimFront(path);
    return !p.isEmpty() && QFileInfo::exists(p);
}
