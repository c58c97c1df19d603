// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/font_hinting.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <fontconfig/fontconfig.h>

namespace {

// Qt's own reading of a match: no hinting, or the hint style, where a font
// that says nothing is hinted fully. A medium style has no preference of its
// own; it is nearest to full.
QFont::HintingPreference fromMatch(FcPattern *match)
{
    FcBool hinting = FcTrue;
    // Tested before the style, so hinting switched off wins even when the match also names
    // FC_HINT_FULL.
    if (FcPatternGetBool(match, FC_HINTING, 0, &hinting) == FcResultMatch && !hinting)
        return QFont::PreferNoHinting;
    int style = FC_HINT_FULL;
    if (FcPatternGetInteger(match, FC_HINT_STYLE, 0, &style) != FcResultMatch)
        return QFont::PreferFullHinting;
    switch (style) {
    case FC_HINT_NONE:
        return QFont::PreferNoHinting;
    case FC_HINT_SLIGHT:
        return QFont::PreferVerticalHinting;
    default:
        return QFont::PreferFullHinting;
    }
}

QFont::HintingPreference lookUp(const QString &family, int weight, bool italic, qreal pixelSize)
{
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr)
        return QFont::PreferDefaultHinting;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    // Fontconfig has its own weight scale: OpenType 400 becomes 80, and 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    // FcFontMatch() expects both substitutions first: the configuration's rules edit the request,
    // then the defaults fill in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    // The match is a separate pattern owned here, so the request can go now; the match itself is
    // freed only after fromMatch() has read it.
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return QFont::PreferDefaultHinting;
    const QFont::HintingPreference preference = fromMatch(match);
    FcPatternDestroy(match);
    return preference;
}

}  // namespace

QFont::HintingPreference FontHinting::configured(const QString &family, int weight, bool italic, qreal pixelSize)
{
    static QMutex mutex;
    static QHash<QString, QFont::HintingPreference> known;
    // All four inputs take part, since rules may depend on any of them: Sans, 400, upright, 12
    // pixels gives "Sans", a newline, then "400 0 12".
    const QString key = QStringLiteral("%1\n%2 %3 %4").arg(family).arg(weight).arg(int(italic)).arg(pixelSize);
    // Held through the look-up as well, so threads asking for the same font at once cause one
    // fontconfig query, and the others find its answer.
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    const QFont::HintingPreference preference = lookUp(family, weight, italic, pixelSize);
    // Entries are never removed: an answer, even PreferDefaultHinting after a failed match, stays
    // until the program ends.
    known.insert(key, preference);
    return preference;
}
