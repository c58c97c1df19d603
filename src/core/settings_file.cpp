// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_file.h"

#include "runtime/private_profile.h"
#include "runtime/run_directory.h"

#include <utility>

// Gives access to one ini file below the run directory, with the path built anew for each access.
// The helpers for the update check and the web addresses all go through read and write, and web
// addresses fall back to a built-in table.
SettingsFile::SettingsFile(QString runDirectory)
    : m_runDirectory(std::move(runDirectory))
{
}

QString SettingsFile::path() const
{
    return RunDirectory::join(m_runDirectory, QStringLiteral("/config/config.ini"));
}

QString SettingsFile::read(const QString &section, const QString &key) const
{
    return PrivateProfile::read(path(), section, key);
}

void SettingsFile::write(const QString &section, const QString &key, const QString &value) const
{
    PrivateProfile::write(path(), section, key, value);
}

bool SettingsFile::exists() const
{
    return PrivateProfile::exists(path());
}

void SettingsFile::createIfMissing() const
{
    // Only a missing file counts: one that exists without this key is left as it is.
    if (!exists())
        write(kUpSection, kUpKey, QStringLiteral("y"));
}

bool SettingsFile::automaticCheckOn() const
{
    // The comparison is case-sensitive, so "Y" or "yes" counts as off.
    return read(kUpSection, kUpKey) == QStringLiteral("y");
}

QString SettingsFile::webKey(Web which)
{
    switch (which) {
    case Web::Site:
        return QStringLiteral("site");
    case Web::Update:
        return QStringLiteral("update");
    case Web::Notes:
        return QStringLiteral("notes");
    case Web::Counter:
        return QStringLiteral("counter");
    case Web::Probe:
        return QStringLiteral("probe");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new enumerator has no key.
    return {};
}

// The one table of built-in addresses.
QString SettingsFile::defaultWebAddress(Web which)
{
    switch (which) {
    case Web::Site:
        return QStringLiteral("https://pelmora.app/");
    case Web::Update:
        return QStringLiteral("https://pelmora.app/release/latest.txt");
    case Web::Notes:
        return QStringLiteral("https://pelmora.app/release/notes.html");
    case Web::Counter:
        return QStringLiteral("https://pelmora.app/counter.txt");
    case Web::Probe:
        return QStringLiteral("https://pelmora.app/ping");
    }
    return {};
}

QString SettingsFile::webAddress(Web which) const
{
    // Trimming makes a value of spaces count as blank and keeps stray spaces out of the address.
    const QString value = read(kWebSection, webKey(which)).trimmed();
    return value.isEmpty() ? defaultWebAddress(which) : value;
}
