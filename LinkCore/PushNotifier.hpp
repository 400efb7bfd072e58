#pragma once
// Sends one push to every paired device that wants it, each in the device's language.
// Nothing is sent while remote access is off. This build pairs no devices and has no
// relay, so by default the list of registrations is empty and nothing leaves the machine.

#include "LinkCore/PushMessage.hpp"
#include "LinkCore/RemotePushRegistration.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class PushNotifier {
public:
    using Filter = std::function<bool(const RemotePushRegistration&)>;
    using Builder = std::function<PushMessage(AppLanguage)>;

    struct Hooks {
        // Remote access is on; by default the marker in the remote-access folder.
        std::function<bool()> enabled;
        // The paired devices' push registrations; by default none.
        std::function<std::vector<RemotePushRegistration>()> registrations;
        // Hands one device's push, with its kind and collapse key, to the relay; by
        // default nothing does.
        std::function<void(const RemotePushRegistration& device, const PushMessage& message,
                           const std::optional<std::string>& collapseKey)>
            deliver;
    };

    explicit PushNotifier(Hooks hooks = {});

    // While remote access is on, builds the message for each registered device that
    // passes `filter`, in that device's language, and hands it on; then runs `then`
    // (also when nothing was sent). Returns when every message has been handed on.
    void send(const std::string& kind, const std::optional<std::string>& collapseKey, const Filter& filter,
              const Builder& builder, const std::function<void()>& then = {}) const;

    // The language a registration names; English for any but "en", "ru" and "he".
    static AppLanguage languageOf(const RemotePushRegistration& device);

private:
    Hooks hooks_;
};
