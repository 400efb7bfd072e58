#pragma once
// The queue page a paired device shows, and the device's requests about queued jobs and simulators.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One simulator device the simulator ledger knows.
struct RemoteSimulator {
    std::string udid;
    std::string name;
    bool ai = false;  // booted for an AI agent
    bool inJob = false;
    std::int64_t memoryMB = 0;

    friend bool operator==(const RemoteSimulator& a, const RemoteSimulator& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("udid", self.udid)("name", self.name)("ai", self.ai)("inJob", self.inJob)("memoryMB", self.memoryMB);
    }
};

// One queued or running job.
struct RemoteQueueJob {
    std::string id;
    std::string project;  // last component of the job's folder
    std::string label;
    bool running = false;
    Date since{};  // started, or joined the queue when not started
    std::optional<std::int64_t> silentMinutes;
    std::optional<std::string> runnerName;   // the paired machine that runs it
    std::optional<std::string> remoteState;  // "sending", "running", "lost", "returning", "cooling" or "paused"
    std::optional<std::string> guest;        // set when it runs here for a paired machine
    std::optional<bool> waitsForSimulators;  // true only, never written false
    std::optional<std::string> waitReason;
    std::optional<std::int64_t> waitCount;

    friend bool operator==(const RemoteQueueJob& a, const RemoteQueueJob& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("project", self.project)("label", self.label)("running", self.running)("since", self.since)(
            "silentMinutes", self.silentMinutes)("runnerName", self.runnerName)("remoteState", self.remoteState)(
            "guest", self.guest)("waitsForSimulators", self.waitsForSimulators)("waitReason", self.waitReason)(
            "waitCount", self.waitCount);
    }
};

// One finished job, from the queue history.
struct RemoteQueueEnded {
    std::string id;
    std::string project;
    std::string label;
    std::string result;  // "done", "failed", "removed", "gaveUp", "timedOut", "stoppedSilent" or "simulatorDown"
    std::optional<std::int32_t> status;  // the command's exit status
    Date created{};
    std::optional<Date> started;
    Date ended{};
    std::optional<std::string> runnerName;

    friend bool operator==(const RemoteQueueEnded& a, const RemoteQueueEnded& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("project", self.project)("label", self.label)("result", self.result)("status", self.status)(
            "created", self.created)("started", self.started)("ended", self.ended)("runnerName", self.runnerName);
    }
};

// One script's progress.
struct RemoteScript {
    std::string id;
    std::string title;
    std::optional<std::string> detail;
    std::optional<std::int64_t> percent;
    std::string state;  // "running", "done" or "failed"
    Date started{};

    friend bool operator==(const RemoteScript& a, const RemoteScript& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("detail", self.detail)("percent", self.percent)("state", self.state)(
            "started", self.started);
    }
};

// One quota window of a provider.
struct RemoteQuotaWindow {
    bool week = false;           // false for the five-hour window
    std::int64_t remaining = 0;  // percent left
    std::optional<Date> resets;
    std::optional<Date> runsOut;  // when the forecast expects it to run out before it resets
    // "week" or "5h".
    std::string id() const { return week ? "week" : "5h"; }

    friend bool operator==(const RemoteQuotaWindow& a, const RemoteQuotaWindow& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("week", self.week)("remaining", self.remaining)("resets", self.resets)("runsOut", self.runsOut);
    }
};

// One provider's quota reading.
struct RemoteQuotaProvider {
    std::string id;
    std::string name;
    std::vector<RemoteQuotaWindow> windows;
    std::optional<Date> readAt;
    std::optional<bool> failed;  // true only, never written false
    using Window = RemoteQuotaWindow;

    // The window's remaining share while the reading still holds: nothing without a
    // reading time, or when the window has reset since the reading.
    std::optional<std::int64_t> remaining(const Window& window, Date now) const;

    friend bool operator==(const RemoteQuotaProvider& a, const RemoteQuotaProvider& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("windows", self.windows)("readAt", self.readAt)("failed", self.failed);
    }
};

// What is left of the owner's AI subscriptions.
struct RemoteQuota {
    std::vector<RemoteQuotaProvider> providers;
    using Provider = RemoteQuotaProvider;

    friend bool operator==(const RemoteQuota& a, const RemoteQuota& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("providers", self.providers); }
};

// The queue page.
struct RemoteQueue {
    std::vector<RemoteQueueJob> jobs;     // in queue order
    std::vector<RemoteQueueEnded> ended;  // most recently ended first, at most 30
    std::optional<Date> simulatorsDownSince;
    std::optional<std::vector<RemoteSimulator>> simulators;
    std::optional<RemoteQuota> quota;
    std::optional<std::vector<RemoteScript>> scripts;

    friend bool operator==(const RemoteQueue& a, const RemoteQueue& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("jobs", self.jobs)("ended", self.ended)("simulatorsDownSince", self.simulatorsDownSince)(
            "simulators", self.simulators)("quota", self.quota)("scripts", self.scripts);
    }
};

// Start a waiting job now, or take it out of the queue (stopping it when it runs).
struct RemoteQueueAction {
    std::string id;
    bool now = false;

    friend bool operator==(const RemoteQueueAction& a, const RemoteQueueAction& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("id", self.id)("now", self.now); }
};

// Move a waiting job.
struct RemoteQueueMove {
    std::string id;
    std::string to;  // "first", "up", "down" or "last"

    friend bool operator==(const RemoteQueueMove& a, const RemoteQueueMove& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("id", self.id)("to", self.to); }
};

// Shut one simulator device down.
struct RemoteSimulatorShutdown {
    std::string udid;

    friend bool operator==(const RemoteSimulatorShutdown& a, const RemoteSimulatorShutdown& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("udid", self.udid); }
};
