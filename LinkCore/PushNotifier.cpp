#include "LinkCore/PushNotifier.hpp"

#include "LinkCore/RemoteIdentity.hpp"

PushNotifier::PushNotifier(Hooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.enabled) hooks_.enabled = [] { return RemoteIdentity::isEnabled(); };
    if (!hooks_.registrations) hooks_.registrations = [] { return std::vector<RemotePushRegistration>{}; };
}

AppLanguage PushNotifier::languageOf(const RemotePushRegistration& device) {
    return Language::fromRaw(device.language).value_or(AppLanguage::en);
}

void PushNotifier::send(const std::string& kind, const std::optional<std::string>& collapseKey, const Filter& filter,
                        const Builder& builder, const std::function<void()>& then) const {
    if (hooks_.enabled()) {
        for (const RemotePushRegistration& device : hooks_.registrations()) {
            if (filter && !filter(device)) continue;
            PushMessage message = builder(languageOf(device));
            message.kind = kind;
            if (hooks_.deliver) hooks_.deliver(device, message, collapseKey);
        }
    }
    if (then) then();
}
