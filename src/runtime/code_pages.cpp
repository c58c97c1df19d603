// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/code_pages.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace CodePages {

namespace {

// Converts text between UTF-16LE byte strings and byte strings in GBK or UTF-8, with QString as
// the form in between. Byte text is cut at its first zero byte, decoded, and written out unit by
// unit; the way back reads units up to the first zero and encodes them. The codec is looked up by
// code page number, and a number without one gives an empty result, not an error.
const char *codecName(int codePage)
{
    switch (codePage) {
    case kCodePageUtf8:
        return "UTF-8";
    case kCodePageSystem:
    case kCodePage936:
        return "GBK";
    default:
        return nullptr;
    }
}

QByteArray upToZero(const QByteArray &text)
{
    const qsizetype zero = text.indexOf('\0');
    return zero < 0 ? text : text.left(zero);
}

QString unitsOf(const QByteArray &utf16, bool stopAtZero)
{
    const qsizetype units = utf16.size() / 2;
    QString result;
    result.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        // Without the unsigned casts a byte from 0x80 up could be sign-extended and spoil the high
        // half. Bytes 0xAC 0x20 give 0x20AC.
        const auto lo = static_cast<unsigned char>(utf16.at(2 * i));
        const auto hi = static_cast<unsigned char>(utf16.at(2 * i + 1));
        const auto unit = static_cast<char16_t>(lo | (hi << 8));
        if (stopAtZero && unit == 0)
            break;
        result.append(QChar(unit));
    }
    return result;
}

QByteArray bytesOf(const QString &text, bool terminator)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        // Low byte first whatever the host's byte order: 0x4E2D goes out as 0x2D 0x4E.
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    if (terminator)
        out.append(2, '\0');
    return out;
}

QString decodeWith(int codePage, const QByteArray &bytes)
{
    const char *name = codecName(codePage);
    if (name == nullptr)
        return {};
    QStringDecoder decoder(name);
    return decoder(bytes);
}

QByteArray encodeWith(int codePage, const QString &text)
{
    const char *name = codecName(codePage);
    if (name == nullptr)
        return {};
    QStringEncoder encoder(name);
    return encoder(text);
}

}  // namespace

QByteArray ansiToUtf16(const QByteArray &text, bool dropTerminator)
{
    const QByteArray source = upToZero(text);
    if (source.isEmpty())
        return {};
    QByteArray out = bytesOf(fromGbk(source), true);
    // The terminator was asked for just above, so these two bytes are never part of the text.
    if (dropTerminator)
        out.chop(2);
    return out;
}

QByteArray utf16ToAnsi(const QByteArray &utf16)
{
    return toGbk(unitsOf(utf16, true));
}

QByteArray toUtf16(const QByteArray &text, int codePage)
{
    // With an unknown codePage the decoded text is empty, so the result is the terminator alone.
    return bytesOf(decodeWith(codePage, upToZero(text)), true);
}

QByteArray fromUtf16(const QByteArray &utf16, int codePage)
{
    return encodeWith(codePage, unitsOf(utf16, true));
}

QByteArray utf8ToAnsi(const QByteArray &utf8Text)
{
    return fromUtf16(toUtf16(utf8Text), kCodePage936);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder(bytes);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder(text);
}

}  // namespace CodePages
