#pragma once
// The internet guard as paired devices see it: its status and last events as the wire
// snapshot, the commands a device may give it (pause, resume, pin a link, unpin) answered
// in three languages, and the "internet" push about a failover, a return to the preferred
// link, a total outage and its end.

#include "LinkCore/PushNotifier.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteNetGuard.hpp"
#include "VantorCore/NetGuard/NetGuardCommand.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NetGuardPush {

RemoteNetGuard remoteView(const NetGuardStatus& status, const std::vector<NetGuardHistoryEntry>& history);
RemoteNetEvent remoteEvent(const NetGuardHistoryEntry& entry);
// Nothing while the guard is off or its status is missing or stale.
std::optional<RemoteNetGuard> remoteView(const std::filesystem::path& directory, Date now);

// Carries out a device's command; every refusal and failure is an answer, never thrown.
RemoteResult answer(const RemoteNetGuardAction& request, const std::filesystem::path& directory, Date now);
std::optional<NetGuardCommand::Action> action(const std::string& name);

// The push for a new history entry; nothing for a manual switch.
std::optional<PushNotifier::Builder> message(const NetGuardHistoryEntry& entry, const std::string& mac);
// A byte count in powers of 1000 with its unit ("1 MB", "2.5 GB").
std::string decimalBytes(std::uint64_t bytes);
// A device wants these pushes unless it switched them off.
bool wantsInternet(const RemotePushRegistration& device);

// Posts each new history entry's push ("internet", no collapse key) to the devices that
// want it; the devices whose delivery failed are tried again every 20 s until 180 s after
// the first try; a device the relay took, or whose token is gone, is not tried again. A
// newer entry ends the retries of every older one, and so does the poster's end; with
// remote access off a retry sends nothing and ends them too.
class InternetPoster {
public:
    static constexpr double retryEvery = 20;
    static constexpr double retryWithin = 180;

    struct Seams {
        PushNotifier::Poster post;                                     // the relay by default
        std::function<Date()> now;                                     // the clock
        std::function<void(double seconds, std::function<void()>)> after;  // a thread that sleeps
    };
    InternetPoster();
    explicit InternetPoster(Seams seams);
    ~InternetPoster();
    InternetPoster(const InternetPoster&) = delete;
    InternetPoster& operator=(const InternetPoster&) = delete;

    // Nothing for an entry without a push (a manual switch). `done` runs once the last try
    // is answered, or its retries ended, on any thread, with the tokens the relay took.
    void post(const NetGuardHistoryEntry& entry, const std::string& mac,
              std::function<void(PushNotifier::Tokens taken)> done = {});

    // Which post is the latest, shared with the deliveries still under way.
    struct Rounds;

private:
    Seams seams_;
    std::shared_ptr<Rounds> rounds_;
};

}  // namespace NetGuardPush
