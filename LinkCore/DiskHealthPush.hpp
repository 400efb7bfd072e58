#pragma once
// Tells the paired devices when a drive of this machine gets worse: a failed SMART check,
// bad sectors that keep growing, a steady state turned to failure, an SSD crossing a wear
// step or running out of spare cells. The verdicts and what changed since the last tick
// come from the drive-health memory ("disk-health.json"); this object runs the ticks,
// words the notices and makes each reach every device that wants it: a notice that
// reached some devices is tried again every 900 s for the others, for a day; one that
// reached nobody puts the drive's memory back and holds the drive for 900 s. The owner
// keeps the object until the completions of its posts have come (the session host keeps
// it for its whole run).

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Alerts/DiskHealthState.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DiskHealthPush {
public:
    using Post = PushNotifier::Poster;
    struct Seams {
        std::function<Date()> now;                                               // the system clock
        std::filesystem::path stateFile;                                         // the data directory's
        Post post;                                                               // PushNotifier::post
        std::function<std::vector<RemotePushRegistration>()> registrations;      // the stored ones
        std::function<std::string()> macName;                                    // RemoteIdentity's
    };

    explicit DiskHealthPush(Seams seams = {});

    // One tick over the verdicts of every watched drive. Completions of its posts come
    // later, on other threads.
    void check(const std::vector<DiskVerdict>& verdicts);

    // "dh" and 14 lowercase letters from the SHA-256 of the drive id.
    static std::string collapseKey(const std::string& driveID);
    // diskHealth when given, else disk.
    static bool wantsDiskHealth(const RemotePushRegistration& device);
    static PushMessage message(const DiskHealthEvent& event, AppLanguage language, const std::string& mac,
                               bool sectorsGrew);

    static constexpr double retryEvery = 900;
    static constexpr double giveUpAfter = 86'400;

private:
    struct Owed {
        DiskHealthEvent event;
        std::set<std::string> tokens;
        Date again;
        Date until;
    };

    void sendOwed(Date now);
    std::vector<DiskHealthEvent> evaluate(const std::vector<DiskVerdict>& verdicts, Date now,
                                          DiskHealthState& previous);
    void afterFirstTry(const DiskHealthEvent& event, const DiskHealthState::Disk* before, Date now,
                       const PushNotifier::Tokens& delivered, const PushNotifier::Tokens& failed);

    Seams seams_;
    std::mutex lock_;
    std::map<std::string, Date> retry_;
    std::map<std::string, Owed> owed_;
};
