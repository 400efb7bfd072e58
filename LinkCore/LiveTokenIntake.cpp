#include "LinkCore/LiveTokenIntake.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/SealedText.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"

namespace LiveTokenIntake {

bool take(const std::string& text) {
    if (text.size() > largestText) return false;
    for (const auto& [device, registration] : PushNotifier::entries()) {
        std::optional<std::string> key = Base64::decoded(registration.key);
        if (!key) continue;
        std::optional<std::string> json = SealedText::open(text, *key);
        if (!json) continue;
        std::optional<LiveTokenBox> box = Json::fromJson<LiveTokenBox>(*json, Json::Form::queue);
        if (!box) return false;
        PushNotifier::update(device, [&](RemotePushRegistration& r) { r.liveToken = box->token; });
        return true;
    }
    return false;
}

}  // namespace LiveTokenIntake
