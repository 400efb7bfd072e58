/*
 * Reads the two switches from the stored defaults and adds the two memory ceilings only when the
 * helper is ready.
 */
#include "Tavrin_Kelvane/Guard/GuardSettings.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

#include <algorithm>

GuardSettings GuardSettings::read(const UserDefaults* defaults, bool helperReady,
                                  const std::function<std::int64_t()>& runnerGuestCeilingMB) {
    GuardSettings settings;
    if (defaults) {
        settings.enabled = defaults->flag(OverloadGuard::enabledKey).value_or(true);
        settings.simulators = defaults->flag(OverloadGuard::simulatorsKey).value_or(true);
    }
    // Both ceilings stay 0 here, and the runner settings are not asked.
    if (!helperReady) return settings;
    // Without stored defaults the owner's ceiling is the guard's default, not 0.
    settings.ceilingMB = defaults ? OverloadGuard::ceilingSetting(*defaults) : OverloadGuard::defaultCeilingMB;
    // 6144 MB while the runner settings hold none, 0 (no ceiling) for 0 or less.
    const std::int64_t guest = runnerGuestCeilingMB ? runnerGuestCeilingMB() : RemoteIdentity::guestCeilingMB();
    // A stored -5 becomes 0, so later steps never see a negative ceiling.
    settings.guestCeilingMB = std::max<std::int64_t>(guest, 0);
    return settings;
}
