#pragma once
// The shared belief about whether the simulator service still answers, kept in
// sim-health.json so that every process sees the same state.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SimHealth {
    enum class State {
        ok,             // "ok"
        notResponding,  // "notResponding"
        unavailable,    // "unavailable"
    };

    // One booted device that a caller asked about.
    struct Device {
        std::string name;
        std::int64_t misses = 0;
        bool down = false;
        std::optional<Date> since;
        Date checked{};
        std::optional<std::int32_t> probePID;
        std::optional<std::uint64_t> probeStart;

        bool operator==(const Device&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("misses", self.misses)("down", self.down)("since", self.since)(
                "checked", self.checked)("probePID", self.probePID)("probeStart", self.probeStart);
        }
    };

    // Time-out of every probe in seconds; also the number the no-answer text shows.
    static constexpr double timeout = 15.0;
    // A record checked less than this many seconds ago is returned without probing.
    static constexpr double reuse = 20.0;
    // A not-responding state older than this many seconds is no longer believed, and a
    // hung probe process older than this is no longer waited for.
    static constexpr double stale = 600.0;
    // Silence of a running simulator job after which the job watcher starts a check.
    static constexpr double silentBeforeCheck = 180.0;

    // The result of one probe; never stored.
    struct Outcome {
        enum class Kind {
            failed,    // simctl ran and reported an error, explained by `text`
            answered,
            noAnswer,  // the probe was killed at its time-out
        };
        Kind kind = Kind::answered;
        std::string text;

        static Outcome failed(std::string text) { return {Kind::failed, std::move(text)}; }
        static Outcome answered() { return {Kind::answered, {}}; }
        static Outcome noAnswer() { return {Kind::noAnswer, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    // What one probe gives back: its outcome, what simctl printed on stdout and, when its
    // process could not be reaped after the kill, that process's pid.
    struct ProbeResult {
        Outcome outcome;
        std::string output;
        std::optional<std::int32_t> pid;
    };

    // Runs one simctl probe with the given arguments and time-out in seconds.
    using Prober = std::function<ProbeResult(const std::vector<std::string>& arguments, double timeout)>;

    // Where a check keeps its files and how it probes.
    struct Probing {
        std::filesystem::path directory;  // holds sim-health.json and sim-probe.lock
        Prober probe;
        double timeout = SimHealth::timeout;  // of every probe
        std::filesystem::path procRoot = "/proc";
    };

    State state = State::ok;
    std::optional<Date> since;  // when the current bad state began
    Date checked = distantPast();
    std::int64_t misses = 0;
    std::optional<std::string> detail;
    std::map<std::string, Device> devices;
    std::optional<std::int32_t> probePID;
    std::optional<std::uint64_t> probeStart;

    bool operator==(const SimHealth&) const = default;

    // The earliest date the records hold, the `checked` of a fresh record.
    static Date distantPast();

    // The state is not responding (`unavailable` does not count as down).
    bool isDown() const { return state == State::notResponding; }

    // The state is not responding and was checked less than `stale` seconds before `now`.
    bool believedDown(Date now) const;

    // The entry of `udid` when it is believed hung.
    std::optional<Device> deviceDown(const std::string& udid) const;

    // A copy with the service-level transition for `outcome` at `now` applied.
    SimHealth after(const Outcome& outcome, Date now) const;
    // A copy with the transition for `outcome` at `now` applied to the entry of `udid`,
    // made with `name` when there is none. The entry's recorded probe stays as it was.
    SimHealth after(const std::string& udid, const std::string& name, const Outcome& outcome, Date now) const;

    // Writes the record to sim-health.json atomically, making the folder when missing.
    // Failures are ignored: the record is a shared belief, the next check writes it again.
    void save() const;
    void save(const std::filesystem::path& dataDirectory) const;

    // Probes as needed and returns the resulting record. `devices` maps the udids of the
    // devices the caller wants checked to their names. A record checked less than `reuse`
    // seconds ago that covers every requested device is returned as read unless `force`
    // is set; otherwise one process at a time probes, under sim-probe.lock: non-forced
    // callers that find it taken return the stored record at once, forced ones wait.
    // `now` is asked afresh at each step. Blocks for up to about the time-out plus two
    // seconds per probe it runs. The first form probes with xcrun from PATH in the data
    // directory.
    static SimHealth check(const std::map<std::string, std::string>& devices, bool force,
                           const std::function<Date()>& now = Clock::now);
    static SimHealth check(const std::map<std::string, std::string>& devices, bool force,
                           const std::function<Date()>& now, const Probing& probing);

    // The seams of the first form of `check`: the data directory and xcrun from PATH.
    static Probing defaultProbing();

    // Runs `xcrun simctl` with `arguments`, bounded by `timeoutSeconds`. `xcrun` is the
    // program's absolute path; empty when it is not installed, which fails like a
    // program that cannot start. The first form looks xcrun up on PATH.
    static ProbeResult probe(const std::vector<std::string>& arguments, double timeoutSeconds);
    static ProbeResult probe(const std::vector<std::string>& arguments, double timeoutSeconds,
                             const std::string& xcrun);

    // The udids of `simctl list -j devices booted` output, exactly as printed; empty for
    // anything but the expected JSON shape.
    static std::set<std::string> bootedDevices(std::string_view output);

    // True when a probe process was recorded, still runs with the recorded start time,
    // and started less than `stale` seconds before `now`.
    static bool probeAlive(std::optional<std::int32_t> pid, std::optional<std::uint64_t> start, Date now,
                           const std::filesystem::path& procRoot = "/proc");

    // When `pid` started, in microseconds since 1970; 0 when it cannot be read (a
    // vanished process, a zombie).
    static std::uint64_t startTime(std::int32_t pid, const std::filesystem::path& procRoot = "/proc");

    // The record of sim-health.json in the data directory; absent when it is missing or
    // does not decode whole.
    static std::optional<SimHealth> load();
    static std::optional<SimHealth> load(const std::filesystem::path& dataDirectory);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("state", self.state)("since", self.since)("checked", self.checked)("misses", self.misses)(
            "detail", self.detail)("devices", self.devices)("probePID", self.probePID)("probeStart", self.probeStart);
    }
};

std::string_view rawValue(SimHealth::State state);
void jsonEncode(Json::Writer& w, const SimHealth::State& state);
// Throws JsonError on any text but the three raw values.
void jsonDecode(const Json::Value& v, SimHealth::State& state);
