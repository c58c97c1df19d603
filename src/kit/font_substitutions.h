// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows faces the windows name (黑体, 微软雅黑, 宋体, MS Gothic) do not exist
// here; they are mapped onto the installed CJK faces once at start.
class FontSubstitutions
{
public:
    static void install();
};
