// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/settings_controller.h"

#include "online/update_check.h"
#include "runtime/connectivity.h"

#include <utility>

// Turns presses of one button into a cycle: from a count of 0, online presses give Checked, then
// Counted three times, then Revealed, which sets the count back to 0. The probe comes before the
// count, so an offline press leaves the cycle where it stood.
SettingsController::SettingsController(SettingsFile settings, UpdateCheck &updateCheck)
    : m_settings(std::move(settings))
    , m_updateCheck(updateCheck)
{
}

SettingsController::Press SettingsController::checkPressed(const std::function<void()> &showCounters)
{
    if (!Connectivity::isInternetReachable(m_settings.webAddress(SettingsFile::Web::Probe)))
        return Press::Offline;
    ++m_pressCount;
    if (m_pressCount == 1) {
        m_updateCheck.checkForUpdate(UpdateCheck::Manual);
        return Press::Checked;
    }
    if (m_pressCount == kRevealPress) {
        m_settings.write(SettingsFile::kViewSection, SettingsFile::kViewKey, QStringLiteral("y"));
        showCounters();
        m_pressCount = 0;
        return Press::Revealed;
    }
    return Press::Counted;
}
