#pragma once
// This machine's half of the dead-man switch the relay keeps for paired devices. While a
// device asks for watchdog notices, the machine keeps handing the relay a check-in: for
// each watching device an "is unreachable" notice sealed under its push key, with its push
// target and its silence limit; the relay delivers it when the check-ins stop. Before a
// sleep, and when the session host stops on mains power, the switch is paused; when nobody
// watches any more, one empty check-in disarms it. When the relay reports the machine back
// ("watchBack"), each notified device gets, once, a notice of why it was silent.
//
// The remote folder keeps "watchdog.json" (the record: this boot, the unexpected-shutdown
// counts, whether the relay holds an armed switch) and "watch-back.json" (one outage's
// progress). A file that does not decode is set aside before it is written again.
//
// The check-in operations are called one at a time on the owner's queue (the gateway's);
// tellBack's posts complete on other threads and take the back lock.

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Watchdog {
public:
    struct Record {
        Date boot{};
        std::optional<std::uint64_t> unsafe;
        std::optional<std::uint64_t> previousUnsafe;
        std::optional<Date> lastCheckIn;
        bool armed = false;
        std::optional<bool> unsafeRead;
        std::optional<Date> disarmSince;

        bool operator==(const Record&) const = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("boot", self.boot)("unsafe", self.unsafe)("previousUnsafe", self.previousUnsafe)(
                "lastCheckIn", self.lastCheckIn)("armed", self.armed)("unsafeRead", self.unsafeRead)(
                "disarmSince", self.disarmSince);
        }
    };

    // One outage's progress: `since` as the relay sent it (ms since 1970).
    struct Back {
        double since = 0;
        std::set<std::string> told;
        std::optional<std::map<std::string, std::int64_t>> tries;
        std::optional<std::map<std::string, Date>> again;

        bool operator==(const Back&) const = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("since", self.since)("told", self.told)("tries", self.tries)("again", self.again);
        }
    };

    enum class Cause { power, restart, booted, link };

    using Registration = PushNotifier::Registration;
    using Post = PushNotifier::Poster;

    struct Seams {
        std::function<Date()> now;
        std::function<Date()> bootTime;                                 // btime
        std::function<std::optional<std::uint64_t>()> unsafeShutdowns;  // RunMark's count
        std::function<bool()> onUPSBattery;                             // PowerReading::upsOnBattery
        std::function<double()> uptime;                                 // seconds, never going back
        std::optional<std::filesystem::path> folder;                    // the remote folder
        std::function<bool()> enabled;                                  // remote access on
        std::function<std::vector<Registration>()> registrations;       // the stored ones with a token
        std::function<std::string()> macName;
        std::function<std::string()> zone;
        Post post;
    };

    static constexpr double resendGap = 60;
    static constexpr double answerLimit = 150;
    static constexpr std::size_t maxWatchers = 8;
    static constexpr double bootSlack = 120;
    static constexpr double giveUpAfter = 86'400;
    // Seconds from failed try k (1-based) to the next allowed try; the eighth failure settles.
    static constexpr double retryDelays[7] = {55, 55, 115, 295, 895, 3595, 3595};

    Watchdog();
    explicit Watchdog(Seams seams);

    // The check-in to send now, or nothing.
    std::optional<std::string> checkIn();
    // The relay stored a check-in with `boxes` boxes.
    void noteWatchOk(std::int64_t boxes);
    // A POST of the last check-in was answered 200: done disarming, when it was the empty one.
    void disarm();
    // The pause to send (`stopping`: the host ends; else a sleep), or nothing. A stop on UPS
    // battery leaves the switch armed.
    std::optional<std::string> pause(bool stopping);
    // After a wake: check in afresh.
    void resume();
    // The relay left the last check-in unanswered for answerLimit: check in afresh.
    bool overdue();
    void forgetSent();
    // A disarm is still owed to the relay.
    bool isArmed();
    bool armedWithoutWatchers();
    // The names of the paired devices that watch, and the last confirmed check-in.
    std::optional<std::pair<std::vector<std::string>, std::optional<Date>>> watchers();

    // The record of this boot (moved over from an earlier boot); not saved.
    Record currentRecord();
    // The watching devices, the last maxWatchers of them; none while remote access is off.
    std::vector<Registration> watchingRegistrations();

    // A "watchBack": posts the back notices that are due and tells the relay, through
    // `send`, which devices are settled.
    void tellBack(const std::vector<std::string>& devices, double since, std::function<void(std::string)> send);
    // Waits up to `seconds` for the back notices on the way; true when none is left.
    bool drain(double seconds);

    static std::optional<std::string> toldMessage(const std::set<std::string>& tokens, double since);
    static Cause cause(const Record& record, Date since);

    // The texts; `since`, `boot` and `now` are time texts.
    static std::string timeText(Date date, Date relativeTo, const std::string& zone);
    static PushMessage unreachableNotice(AppLanguage language, const std::string& name, const std::string& since);
    static PushMessage backNotice(AppLanguage language, const std::string& name, Cause cause, const std::string& boot,
                                  const std::string& since, const std::string& now);

private:
    std::optional<Record> loadRecord();
    void saveRecord(const Record& record);
    Back loadBack(double since);
    void saveBack(const Back& back);
    void finishTelling(const std::set<std::string>& failed, const std::set<std::string>& toTell, double since,
                       const std::function<void(std::string)>& send);

    Seams seams_;
    std::filesystem::path folder_;
    std::optional<double> sentAt_;
    std::string sentSignature_;
    std::optional<double> unanswered_;
    bool paused_ = false;
    std::mutex backLock_;
    std::set<std::string> telling_;
    std::condition_variable tellingDone_;
    int postsOut_ = 0;
};
