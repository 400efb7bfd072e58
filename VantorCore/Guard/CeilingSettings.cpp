// The owner's ceiling setting and the ceilings offered to the owner.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view settingKey = "overloadGuardCeilingMB";
constexpr std::int64_t defaultSetting = 12288;
// Off, 4, 6, 8 and 12 GB.
constexpr std::array<std::int64_t, 5> offered{0, 4096, 6144, 8192, 12288};

}  // namespace

// A stored 0 is kept and means off, since the default stands in only when the key holds no
// integer.
std::int64_t OverloadGuard::ceilingSetting(const UserDefaults& defaults) {
    return defaults.integer(settingKey).value_or(defaultSetting);
}

// A positive setting outside the offered list is added in its sorted place, so the current choice
// can be shown: 5000 gives 0, 4096, 5000, 6144, 8192, 12288. Zero, negative or already offered
// values add nothing.
std::vector<std::int64_t> OverloadGuard::ceilingChoices(std::int64_t current) {
    std::vector<std::int64_t> choices(offered.begin(), offered.end());
    if (current > 0 && std::find(choices.begin(), choices.end(), current) == choices.end()) {
        choices.push_back(current);
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}
