// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// INI ("private profile") files as the settings file uses them.
//
// Contract:
//  - Characters with codes 0-32 are trimmed from the front of path, section and key;
//    when any of them is then empty, read gives empty text and write does nothing.
//  - Section and key names match case-insensitively; the first matching section
//    and the first matching key in it win (duplicates further down are ignored).
//  - Values are code page 936 text, read through a 10,240-byte buffer: at most
//    10,239 bytes of a value come back. Surrounding blanks and one pair of matching
//    quotes are removed from a value that is read.
//  - A line ends at CR LF, at LF or at a lone CR. A UTF-8 byte-order mark at the
//    start of the file is not part of the first line; a write keeps it.
//  - Writing rewrites an existing key in its place, appends a new key after the
//    last entry of its section and a new section at the end of the file. Every
//    other line is kept byte for byte, with its own line end. New lines end in CR LF.
//  - Nothing written spans more than one line: a value is cut at its first CR or
//    LF (firstLine), and a section or key name holding one makes the write do
//    nothing, as such a name can never be read back.
//  - Each call reads the file once and scans it once: time linear in its size.
//  - Only a regular file (or a link to one) of at most kMaxFileBytes is read or
//    rewritten. It is opened without blocking, so a FIFO, a device or a link to
//    one never holds the program: for anything else read gives empty text and
//    write changes nothing.
//  - No folder is ever created and no failure is reported.
class PrivateProfile
{
public:
    static constexpr int kReadBufferSize = 10240;
    static constexpr qint64 kMaxFileBytes = qint64(64) * 1024 * 1024;

    static QString read(const QString &path, const QString &section, const QString &key);
    static void write(const QString &path, const QString &section, const QString &key, const QString &value);
    // True when the path names an existing file; a folder of that name counts too.
    static bool exists(const QString &path);

    // Codes 0-32 removed from the front.
    static QString trimFront(const QString &text);
    // The text up to its first CR or LF.
    static QString firstLine(const QString &text);
};
