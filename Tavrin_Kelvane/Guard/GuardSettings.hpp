#pragma once
// The owner's overload-guard settings as one step of the application reads them.

#include <cstdint>
#include <functional>

class UserDefaults;

struct GuardSettings {
    bool enabled = true;         // overloadGuard
    bool simulators = true;      // overloadGuardSimulators
    std::int64_t ceilingMB = 0;  // the owner's AI memory ceiling handed to the step
    std::int64_t guestCeilingMB = 0;  // the ceiling of other machines' jobs handed to the step

    // Read anew from `defaults` (null: none stored). A switch that is missing or holds
    // anything but a flag counts as on. The ceilings are 0 unless the privileged helper
    // is ready to apply them; then the guest ceiling is the runner settings' (asked of
    // `runnerGuestCeilingMB` only then; by default the remote folder's runner settings).
    static GuardSettings read(const UserDefaults* defaults, bool helperReady,
                              const std::function<std::int64_t()>& runnerGuestCeilingMB = {});
};
