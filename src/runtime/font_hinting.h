// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

// How the system's font configuration (fontconfig) asks a font to be hinted,
// as a preference a QFont can carry. Qt follows that configuration only in a
// process whose screens are not scaled (in a scaled one it turns hinting off
// altogether); a font that names the configured preference is hinted alike in
// both, so what is drawn with it does not depend on the screen.
class FontHinting
{
public:
    // The configured hinting of `family` at that weight, slant and pixel size.
    // Safe to call from any thread; each answer is looked up once.
    static QFont::HintingPreference configured(const QString &family, int weight, bool italic, qreal pixelSize);
};
