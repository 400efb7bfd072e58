#pragma once
// The owner's overload-guard settings as one step of the application reads them.

#include <cstdint>

class UserDefaults;

struct GuardSettings {
    bool enabled = true;         // overloadGuard
    bool simulators = true;      // overloadGuardSimulators
    std::int64_t ceilingMB = 0;  // the owner's AI memory ceiling handed to the step
    std::int64_t guestCeilingMB = 0;

    // Read anew from `defaults` (null: none stored). A switch that is missing or holds
    // anything but a flag counts as on. The ceilings are 0 unless the privileged helper
    // is ready to apply them; the guest ceiling stays 0 in this build, which has no
    // runner settings to hold it.
    static GuardSettings read(const UserDefaults* defaults, bool helperReady);
};
