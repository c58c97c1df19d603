// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/font_substitutions.h"

#include <QFont>
#include <QStringList>

// Qt turns to these substitutes when a requested family is not installed, trying them in list
// order. Names already registered for a face are not added twice, so a repeated call does no harm.
void FontSubstitutions::install()
{
    const QStringList cjk = {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                             QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Droid Sans Fallback")};
    const QStringList windowsFaces = {
        QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
        QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("MS Gothic")};
    for (const QString &face : windowsFaces)
        QFont::insertSubstitutions(face, cjk);
}
