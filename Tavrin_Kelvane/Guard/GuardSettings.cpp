#include "Tavrin_Kelvane/Guard/GuardSettings.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

GuardSettings GuardSettings::read(const UserDefaults* defaults, bool helperReady) {
    GuardSettings settings;
    if (defaults) {
        settings.enabled = defaults->flag(OverloadGuard::enabledKey).value_or(true);
        settings.simulators = defaults->flag(OverloadGuard::simulatorsKey).value_or(true);
    }
    if (helperReady) settings.ceilingMB = defaults ? OverloadGuard::ceilingSetting(*defaults) : OverloadGuard::defaultCeilingMB;
    return settings;
}
