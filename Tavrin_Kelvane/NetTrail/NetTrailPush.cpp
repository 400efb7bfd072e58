/*
 * Turns one network-trail alert into a push: post gives the notifier a device filter and a text
 * builder, so the wording is made for the language the builder is handed.
 */
#include "Tavrin_Kelvane/NetTrail/NetTrailPush.hpp"

#include "VantorCore/NetTrail/NetTrailText.hpp"

namespace NetTrailPush {

bool wants(const RemotePushRegistration& device) { return device.nettrail.value_or(false); }

PushMessage message(const NetTrailAlert& alert, AppLanguage language) {
    auto [title, body] = NetTrailText::alert(alert, std::string(Language::rawValue(language)));
    if (language == AppLanguage::he) {
        title = Language::rtlMarked(std::move(title));
        body = Language::rtlMarked(std::move(body));
    }
    return PushMessage{"nettrail", std::move(title), std::move(body), std::nullopt, std::nullopt};
}

void post(const NetTrailAlert& alert, const PushNotifier::Transport& transport) {
    // The builder holds its own copy of the alert, so it needs nothing from the caller's frame.
    PushNotifier::post("nettrail", NetTrailText::collapseKey(), wants,
                       [alert](AppLanguage language) { return message(alert, language); }, {}, transport);
}

}  // namespace NetTrailPush
