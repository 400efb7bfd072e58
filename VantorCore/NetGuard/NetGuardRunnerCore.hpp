#pragma once
// The runner's state and its steps; only the runner's own files include this. Every
// member is touched only on `queue`, except the timer's own fields (under timerMutex).

#include "VantorCore/NetGuard/NetGuardEngine.hpp"
#include "VantorCore/NetGuard/NetGuardRunner.hpp"
#include "VantorCore/NetGuard/NetGuardUsage.hpp"

#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

struct NetGuardRunner::Core : std::enable_shared_from_this<NetGuardRunner::Core> {
    static constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

    Core(NetGuardEnvironment environment, std::filesystem::path directory, WorkQueue probes);
    ~Core();

    // Steps (NetGuardRunnerStep.cpp).
    void step(double t);
    const std::vector<NetGuardService>& readServices(bool force);
    void startRound(const std::vector<std::string>& due);
    void collect(std::uint64_t round, const std::vector<std::pair<std::string, NetGuardResult>>& results);
    void settle(double t);
    void takeCommand();
    void setConfig(NetGuardConfig config);

    // The ranking (NetGuardRunnerRanking.cpp).
    void applyRanking(bool force);
    void verifyRanking(double t);

    // Records and files (NetGuardRunnerRecords.cpp).
    void load();
    void writeConfig() const;
    void recordEvent(const NetGuardEvent& event);
    void countUsage();
    NetGuardStatus makeStatus();
    void publish();
    void removeStatusFile();

    // Lifecycle (NetGuardRunner.cpp).
    void startTimer();
    void stopTimer();
    void stopOnQueue();

    NetGuardEnvironment env;
    std::filesystem::path directory;
    WorkQueue probes;
    NetGuardEngine engine;
    std::vector<NetGuardService> services;
    double servicesRead = minusInfinity;
    bool probing = false;
    std::optional<double> lastTick;
    std::vector<std::string> ranked;
    double rankedAt = minusInfinity;
    double changedAt = minusInfinity;
    bool refused = false;
    double refusedAt = 0;
    bool rankedAgain = false;
    bool rankFailed = false;
    std::optional<Date> since;
    std::map<std::string, NetGuardUsage> usage;
    std::vector<NetGuardHistoryEntry> history;
    std::optional<std::pair<NetGuardStatus, double>> written;
    std::function<void(const NetGuardStatus&)> statusCallback;
    std::function<void(const NetGuardHistoryEntry&)> eventCallback;
    // The probe round in flight: a round collected under another number was started
    // before a stop and is dropped.
    std::uint64_t round = 0;
    // Between start() and stop(): steps handed over by the timer run only then.
    bool started = false;

    // The one-second timer: a thread that hands a step to the queue each second.
    std::mutex timerMutex;
    std::condition_variable timerWake;
    bool timerRunning = false;
    std::thread timer;

    // Last, so that it ends first: work still queued runs while everything above lives.
    SerialQueue queue{"netguard"};
};
