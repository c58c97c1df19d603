// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ArtWriter;

// The sample material library: body categories with their "no face" and "have face" variants,
// and face categories (faces, wild expressions, props), written below one folder.
class MaterialSet
{
public:
    static void writeAll(ArtWriter &writer, const QString &folder);
};
