#pragma once
// The trail key: 32 random bytes kept only in the Secret Service item the known-owners
// table is signed with (service "com.plorva.TavrinVantor.nettrail", account
// "known-owners"), made on first use. Never written to a file.

#include <optional>
#include <string>

namespace NetTrailKey {

inline constexpr std::size_t size = 32;

struct Outcome {
    std::optional<std::string> key;  // none: refused
    std::string refusal;             // why, when refused
};

// The key from the Secret Service on `busAddress`, or a new one stored there; refused on a
// prompt, a locked item or collection, an item of another length (left as it is), no bus or
// service, or no answer within `seconds`.
Outcome readOrMake(const std::string& busAddress, double seconds = 5);

}  // namespace NetTrailKey
