#pragma once
// Which notices about AI-assistant work on this machine go to the paired devices, and the
// memory that makes each event go once: a Claude Code session waiting for the owner or
// finished, a subscription's quota running low or back, a failed queue job and the queue
// emptying after a busy spell, a script that finished or failed, a watched TestFlight
// build ready or failed, a device viewing the screen. Each decision is a function of the
// memory, what is handed in and the time; it gives the notices to send. The memory is the
// data directory's "ai-push.json" (dates in the reference form); one that does not
// decode is set aside and the memory starts empty.

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Live/LiveProgressItem.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Updates/TestFlightWatches.hpp"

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

class AIPush {
public:
    struct State {
        std::map<std::string, Date> waiting;
        std::map<std::string, Date> active;
        std::map<std::string, Date> low;
        std::optional<Date> queueSeen;
        std::optional<Date> busySince;
        std::int64_t busyDone = 0;
        std::int64_t busyFailed = 0;
        std::map<std::string, std::string> scripts;
        std::map<std::string, std::string> builds;
        std::map<std::string, Date> viewers;

        bool operator==(const State&) const = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("waiting", self.waiting)("active", self.active)("low", self.low)("queueSeen", self.queueSeen)(
                "busySince", self.busySince)("busyDone", self.busyDone)("busyFailed", self.busyFailed)(
                "scripts", self.scripts)("builds", self.builds)("viewers", self.viewers);
        }
    };

    struct Notice {
        std::string kind;
        PushNotifier::Filter wants;
        PushNotifier::Builder message;
    };

    // A script activity of the notch companion, as far as these notices need it.
    struct Script {
        enum class State { running, done, failed };
        std::string id;
        State state = State::running;
        std::string title;
        std::optional<std::string> detail;
        Date updated{};
    };

    static constexpr double waitingAfter = 20;
    static constexpr double recentWithin = 300;
    static constexpr int quotaMargin = 5;
    static constexpr double viewerMemory = 600;
    static constexpr double busyAtLeast = 60;
    static constexpr double buildsWithin = 900;

    // The memory from `file` (the data directory's "ai-push.json" by default), saved there.
    AIPush();
    AIPush(std::filesystem::path file, std::function<std::string()> macName);

    std::vector<Notice> sessions(const std::vector<std::pair<std::string, LiveProgressItem>>& items,
                                 const std::set<std::string>& blocked, Date now);
    std::vector<Notice> quota(const std::vector<AIQuota::Provider>& providers, int low, Date now);
    std::vector<Notice> queue(const std::vector<QueueRecord>& records, std::int64_t busy, Date now);
    std::vector<Notice> scripts(const std::vector<Script>& activities, Date now);
    std::vector<Notice> builds(const std::vector<TestFlightWatch>& watches, Date now);
    std::vector<Notice> screen(const std::string& viewer, const std::optional<std::string>& skipToken, Date now);

    State state();

    // Posts each notice, no collapse key, to the devices it wants.
    static void send(const std::vector<Notice>& notices, const PushNotifier::Transport& transport);
    // Remote access is on and a registered device passes `test`.
    static bool anyoneWants(const PushNotifier::Filter& test);
    // `quotaLow` of the notch companion's defaults; 20 when unset.
    static int lowQuotaThreshold();

    // The texts.
    static PushMessage sessionMessage(AppLanguage language, const LiveProgressItem& item, const std::string& mac,
                                      bool done);
    static PushMessage quotaMessage(AppLanguage language, const AIQuota::Window& window, const std::string& name,
                                    const std::string& zone);
    static PushMessage quotaBackMessage(AppLanguage language, const std::string& name, int remaining);
    static PushMessage queueDoneMessage(AppLanguage language, const std::string& mac, std::int64_t done,
                                        std::int64_t failed);
    static PushMessage jobFailedMessage(AppLanguage language, const QueueRecord& record, const std::string& mac,
                                        const std::string& job);
    static PushMessage scriptMessage(AppLanguage language, bool failed, const std::string& mac,
                                     const std::string& title, const std::optional<std::string>& detail);
    static PushMessage buildMessage(AppLanguage language, bool ready, const std::string& description);
    static PushMessage screenMessage(AppLanguage language, const std::string& mac, const std::string& viewer);

private:
    template <class Decide> std::vector<Notice> decide(Decide&& decision);

    std::filesystem::path file_;
    std::function<std::string()> macName_;
    std::mutex lock_;
    State state_;
};
