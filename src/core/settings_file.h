// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The settings file, RunDirectory/config/config.ini. Nothing is cached: every
// read goes to the file at the moment it is needed and every write goes out at once.
class SettingsFile
{
public:
    // Sections and keys the program uses.
    static inline const QString kUpSection = QStringLiteral("up");
    static inline const QString kUpKey = QStringLiteral("up");
    static inline const QString kComboSection = QStringLiteral("combo box");
    static inline const QString kBodyKey = QStringLiteral("body");
    static inline const QString kFaceKey = QStringLiteral("face");
    static inline const QString kViewSection = QStringLiteral("view");
    static inline const QString kViewKey = QStringLiteral("view");
    static inline const QString kWebSection = QStringLiteral("web");

    // Keys of section "web": addresses of the online features.
    enum class Web { Site, Update, Notes, Counter, Probe };

    explicit SettingsFile(QString runDirectory);

    QString path() const;
    QString read(const QString &section, const QString &key) const;
    void write(const QString &section, const QString &key, const QString &value) const;
    bool exists() const;

    // Creates the file with [up] up=y when it does not exist; nothing otherwise.
    void createIfMissing() const;

    // True when [up] up is exactly "y".
    bool automaticCheckOn() const;

    // The address for a web feature: the setting when present and not blank, else the built-in default.
    QString webAddress(Web which) const;
    static QString webKey(Web which);
    static QString defaultWebAddress(Web which);

private:
    QString m_runDirectory;
};
