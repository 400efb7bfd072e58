/*
 * Sends one kind of push along one of two routes: through post to the stored registrations and the
 * relay, or through hooks to the devices and delivery the owner supplies. The constructor fixes
 * the route for the object's life, and send follows it.
 */
#include "LinkCore/PushNotifier.hpp"

#include "LinkCore/RemoteIdentity.hpp"

PushNotifier::PushNotifier(Hooks hooks) : hooks_(std::move(hooks)) {
    // Replacing only `enabled` still posts to the stored devices; giving either of the other hooks
    // turns that route off.
    stored_ = !hooks_.registrations && !hooks_.deliver;
    if (!hooks_.enabled) hooks_.enabled = [] { return RemoteIdentity::isEnabled(); };
}

AppLanguage PushNotifier::languageOf(const RemotePushRegistration& device) {
    const std::string& code = device.language;
    if (code.rfind("ru", 0) == 0) return AppLanguage::ru;
    if (code.rfind("he", 0) == 0 || code.rfind("iw", 0) == 0) return AppLanguage::he;
    return AppLanguage::en;
}

void PushNotifier::send(const std::string& kind, const std::optional<std::string>& collapseKey, const Filter& filter,
                        const Builder& builder, const std::function<void()>& then) const {
    if (stored_) {
        if (hooks_.enabled()) {
            // Capturing by reference works because post builds its messages before it returns.
            post(kind, collapseKey, filter, [&builder, &kind](AppLanguage language) {
                PushMessage message = builder(language);
                message.kind = kind;
                return message;
            });
        }
    } else if (hooks_.enabled()) {
        for (const RemotePushRegistration& device : hooks_.registrations ? hooks_.registrations()
                                                                          : std::vector<RemotePushRegistration>{}) {
            if (filter && !filter(device)) continue;
            PushMessage message = builder(languageOf(device));
            message.kind = kind;
            if (hooks_.deliver) hooks_.deliver(device, message, collapseKey);
        }
    }
    if (then) then();
}
