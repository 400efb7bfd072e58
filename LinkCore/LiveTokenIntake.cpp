/*
 * Finds the sender by trying keys, since the sealed text is matched to a device by nothing but the
 * key that opens it.
 */
#include "LinkCore/LiveTokenIntake.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"

namespace LiveTokenIntake {

bool take(const std::string& text) {
    if (text.size() > largestText) return false;
    for (const auto& [device, registration] : PushNotifier::entries()) {
        std::optional<std::string> key = Base64::decoded(registration.key);
        if (!key) continue;
        std::optional<LiveTokenBox> box = SealedBox::open<LiveTokenBox>(text, *key);
        if (!box) continue;
        // Sets this one field inside the store's update, leaving the rest of the registration as
        // stored.
        PushNotifier::update(device, [&](RemotePushRegistration& r) { r.liveToken = box->token; });
        return true;
    }
    return false;
}

}  // namespace LiveTokenIntake
