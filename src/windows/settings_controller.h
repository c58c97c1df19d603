// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings_file.h"

#include <functional>

class UpdateCheck;

// What a press of the settings window's manual-check button does, and the count
// of those presses. The composition root owns it, so the count runs on when the
// window is closed and opened again; it needs no window.
class SettingsController
{
public:
    static constexpr int kRevealPress = 5;

    enum class Press {
        Offline,   // the probe failed: the press does not count
        Checked,   // the first counted press: a manual update check ran
        Counted,   // counted, nothing else happens
        Revealed,  // the fifth: view = "y" is written, the counters shown, the count starts again
    };

    // updateCheck must outlive the controller.
    SettingsController(SettingsFile settings, UpdateCheck &updateCheck);

    // One press of the button; showCounters runs on the fifth counted press,
    // before the count starts again. The probe, the check and showCounters
    // dispatch events, so the window that was pressed may be gone meanwhile.
    Press checkPressed(const std::function<void()> &showCounters);

    int pressCount() const { return m_pressCount; }
    // Puts the count at a given number, as if that many presses had counted.
    void setPressCount(int count) { m_pressCount = count; }

    const SettingsFile &settings() const { return m_settings; }

private:
    SettingsFile m_settings;
    UpdateCheck &m_updateCheck;
    int m_pressCount = 0;
};
