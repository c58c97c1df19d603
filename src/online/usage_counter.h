// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class SettingsFile;

// The two usage figures of the program's web hit counter, as the settings
// window shows them.
class UsageCounter
{
public:
    struct Figures
    {
        QString total;  // cumulative visits, as the page has it (may be empty)
        QString today;
    };

    // Reads the hit-counter page (address: setting web/counter) and returns each
    // figure as shown, followed by "次"; a figure the page does not give, or a
    // page that cannot be read, gives "次" alone. The read dispatches events.
    static Figures readCaptions(const SettingsFile &settings);

    // The figures in a counter page's bytes: code page 936 text up to the first
    // zero byte, each figure between its label and the next "&#10".
    static Figures figuresFromPage(const QByteArray &page);
    // A figure as shown: the figure and "次".
    static QString caption(const QString &figure);
};
