#pragma once
// Tells the paired devices about this machine's power: the mains went out while a UPS
// carries it, the UPS runs low or reaches its shutdown level, the power came back, an
// outage passed while nothing could be sent, the machine's own battery runs low. The
// power rule decides what is due; this object takes the readings (every 10 s, first after
// 1 s, and at once on each power-supply change the kernel reports), keeps the rule in the
// remote folder's "power.json", posts a due notice to the devices that want it and have
// not had it, and feeds the outcome back into the rule. Everything that touches the rule
// runs on one queue of its own.

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Power/PowerRule.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PowerPush {
public:
    using Post = PushNotifier::Poster;
    // Starts watching for changes and calls the function on each; the watch lasts while
    // the returned holder lives. A null holder: nothing to watch.
    using Watch = std::function<std::shared_ptr<void>(std::function<void()> changed)>;

    struct Seams {
        std::function<Date()> now;                                           // the system clock
        std::function<std::optional<double>()> clock;                        // PowerRule::clock
        std::function<std::optional<PowerReading>()> read;                   // PowerReading::current
        Post post;                                                           // PushNotifier::post
        std::function<std::vector<RemotePushRegistration>()> registrations;  // the stored ones with a token
        std::function<bool()> enabled;                                       // remote access on
        std::function<std::string()> macName;                                // RemoteIdentity's
        std::function<std::string()> zone;                                   // the user's time zone
        std::optional<std::filesystem::path> folder;                         // the remote folder
        Watch watch;                                                         // the kernel's power-supply events
        double firstAfter = 1;
        double every = 10;
    };

    // Reads "power.json" (a file that does not decode is set aside; the rule starts afresh).
    PowerPush();
    explicit PowerPush(Seams seams);
    ~PowerPush();  // stops the timer and the watch; posts on the way are not waited for
    PowerPush(const PowerPush&) = delete;
    PowerPush& operator=(const PowerPush&) = delete;

    // Starts the timer and the watch; once.
    void start();
    // Runs one tick on the queue and returns when it has run.
    void tickNow();
    // Lets a tick in progress end, then waits up to `seconds` for the posts still on the
    // way. True when they are all answered.
    bool drain(double seconds);

    // The rule as it is now (read on the queue).
    PowerRule rule();

    // A notice later than this after its event says when it happened.
    static constexpr double lateAfter = 180;
    static PushMessage compose(const PowerEvent& event, AppLanguage language, const std::string& mac,
                               const std::string& zone, Date now);
    // Wants power notices and has not had this one.
    static bool wants(const RemotePushRegistration& device, const std::optional<std::set<std::string>>& reached);

private:
    struct Inner;
    std::shared_ptr<Inner> inner_;
};
