#pragma once
// A phone hands this machine the token of its running live activity as a box sealed under
// its push key, through the relay's inbox; both gateways pass each inbox text here.

#include <string>

namespace LiveTokenIntake {

// Texts longer than this are dropped unopened.
inline constexpr std::size_t largestText = 64 * 1024;

// Opens `text` under the key of each paired device's stored registration in turn (keys that
// are not base64 skipped); the first under which it opens names the device, whose stored
// `liveToken` becomes the box's token. A text that opens under no key is dropped. True when
// a device's token was taken.
bool take(const std::string& text);

}  // namespace LiveTokenIntake
