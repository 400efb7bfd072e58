#pragma once
// Pushes to the paired devices, through the relay. Each device's registration is kept in
// the remote folder's "push.json" (one entry per device, in the order they came); a push is
// built in the device's language, sealed under the key the device registered, and posted to
// the relay's push address with this machine's relay token. The relay's answers feed back
// into the registrations: 200 counts as taken, 410 means the token is gone. Nothing is sent
// while remote access is off.
//
// Every read-modify-write of "push.json" holds the folder's "push.lock" (flock), so the
// application and the session host never lose each other's registrations; readers take no
// lock, as the file is always replaced whole. A file that does not decode reads as no
// entries and is set aside before the next write.
//
// An object sends one kind of push through hooks its owner may replace (tests do); by
// default they are the stored registrations and the relay.

#include "LinkCore/PushMessage.hpp"
#include "LinkCore/RemotePushRegistration.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class PushNotifier {
public:
    using Filter = std::function<bool(const RemotePushRegistration&)>;
    using Builder = std::function<PushMessage(AppLanguage)>;

    struct Hooks {
        // Remote access is on; by default the marker in the remote-access folder.
        std::function<bool()> enabled;
        // The paired devices' push registrations; by default those stored with a token.
        std::function<std::vector<RemotePushRegistration>()> registrations;
        // Hands one device's push, with its kind and collapse key, to the relay. When
        // neither this nor `registrations` is given, the stored devices are posted to.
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

    // The language of a device's code: Russian for "ru…", Hebrew for "he…" or "iw…",
    // English for anything else.
    static AppLanguage languageOf(const RemotePushRegistration& device);

    // ---- The stored registrations ----

    // One entry of "push.json"; `device` is the base64url text of the device's key.
    struct Entry {
        std::string device;
        RemotePushRegistration registration;
        Date updated{};
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("device", self.device)("registration", self.registration)("updated", self.updated);
        }
    };
    using Registration = std::pair<std::string, RemotePushRegistration>;  // device id, registration

    // The entries of devices paired now, in file order.
    static std::vector<Registration> entries();
    // Those of them with a token.
    static std::vector<Registration> registrations();
    // Files `registration` for `device`, replacing its entry: with the same key and
    // environment, an empty token of a device whose notifications are on keeps the stored
    // token, and a live registration without a start token keeps the stored one. The entry
    // goes to the end; a registration with neither a token nor live activities leaves the
    // device without one.
    static void registerDevice(RemotePushRegistration registration, const std::string& device);
    // Changes the device's entry in place and stamps it; nothing when it has none.
    static void update(const std::string& device, const std::function<void(RemotePushRegistration&)>& change);
    // The device's token is gone: a live entry keeps its place with an empty token, any
    // other is removed. With `only`, nothing happens unless the stored token is that one.
    static void dropToken(const std::string& device, const std::optional<std::string>& only = std::nullopt);
    // Drops the token of every paired device that holds `token`.
    static void forget(const std::string& token);

    // ---- Posting to the relay ----

    using Tokens = std::set<std::string>;
    // The tokens the relay took and those that failed (a 410 is in neither).
    using Posted = std::function<void(Tokens accepted, Tokens failed)>;
    struct Request {
        std::string url;
        std::vector<std::string> headers;  // "Name: value"
        std::string body;
    };
    // Called once per request, with its index, on any thread: the status, or nothing when
    // there was no answer.
    using Answered = std::function<void(std::size_t index, std::optional<long> status)>;
    // Sends one post's requests, side by side, and reports each answer.
    using Transport = std::function<void(std::vector<Request>, Answered)>;
    // POSTs over HTTP (http only to this machine's loopback), 20 s, all of a post's
    // requests at once on one worker thread.
    static Transport httpTransport(std::optional<std::string> caBundle = std::nullopt);

    // The text every relay request carries under "app" while it is set; unset at start.
    static std::optional<std::string> app();
    static void setApp(std::optional<std::string> app);

    // Posts `kind` to every paired device with a token that `wants` takes (all when empty),
    // built in its language; returns at once. `completion` runs once every answer is in,
    // on another thread, or at once, here, when no device is to be posted to (remote
    // access off, or a relay left at its unset ".invalid" host).
    static void post(const std::string& kind, const std::optional<std::string>& collapse, const Filter& wants,
                     const Builder& message, Posted completion = {}, const Transport& transport = httpTransport());
    // post over a given transport, as the senders that take their poster as a seam hold it.
    using Poster = std::function<void(const std::string& kind, const std::optional<std::string>& collapse,
                                      const Filter& wants, const Builder& message, Posted completion)>;
    static Poster poster(Transport transport = httpTransport());
    // post, telling `then` how many distinct tokens the relay took.
    static void sendCounted(const std::string& kind, const std::optional<std::string>& collapse, const Filter& wants,
                            const Builder& message, std::function<void(std::size_t)> then,
                            const Transport& transport = httpTransport());
    // The test notice to every paired device with a token.
    static void postTest(const std::string& kind, const std::optional<std::string>& collapse,
                         const std::string& macName, Posted completion = {},
                         const Transport& transport = httpTransport());

    // Kinds posted without a collapse key.
    static const std::set<std::string>& uncollapsedKinds();
    static bool uncollapsed(const std::string& kind) { return uncollapsedKinds().count(kind) > 0; }

private:
    Hooks hooks_;
    bool stored_ = false;  // the stored registrations and the relay
};
