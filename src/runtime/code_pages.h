// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Conversions between code page 936 (GBK, as Windows has it: 0x80 is the euro
// sign), UTF-16LE bytes and other code pages. "Text" arguments are byte strings
// in their code page and end at their first zero byte, as on the wire.
namespace CodePages {

inline constexpr int kCodePage936 = 936;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageSystem = 0;  // the system's ANSI code page: 936 here

// Code page 936 text to UTF-16LE bytes with a 2-byte terminator (dropped on request).
// Empty text gives empty bytes, without terminator.
QByteArray ansiToUtf16(const QByteArray &text, bool dropTerminator = false);
// UTF-16LE bytes (byte count / 2 units; an odd byte is ignored) to code page 936
// text, ending at the first zero character.
QByteArray utf16ToAnsi(const QByteArray &utf16);
// Text in codePage to UTF-16LE bytes, terminator included (empty text gives the terminator only).
QByteArray toUtf16(const QByteArray &text, int codePage = kCodePageUtf8);
// UTF-16LE bytes, read up to their terminator, to text in codePage.
QByteArray fromUtf16(const QByteArray &utf16, int codePage = kCodePageSystem);
// UTF-8 text to the same characters in code page 936.
QByteArray utf8ToAnsi(const QByteArray &utf8Text);

// The in-memory forms used everywhere else.
QString fromGbk(const QByteArray &bytes);
QByteArray toGbk(const QString &text);

}  // namespace CodePages
