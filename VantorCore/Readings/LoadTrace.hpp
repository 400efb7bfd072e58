#pragma once
// The recent history of the machine's load as the owner sees it in the trace view: a
// day of runs at one load level with the reason behind each, the start times of queued
// jobs, and two hours of thinned samples of CPU, memory, heat, GPU and disk use.

#include "Platform/Clock.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct QueueTicket;
struct VantorSnapshot;

struct LoadTrace {
    // A period spent at one load level.
    struct Run {
        Date start;  // first moment at this level
        Date end;    // last moment at this level seen so far
        LoadLevel level = LoadLevel::ok;
        std::optional<std::string> reason;  // absent for "ok"
        std::optional<std::string> reasonRu;
        std::optional<std::string> reasonHe;  // logical order

        friend bool operator==(const Run&, const Run&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("start", self.start)("end", self.end)("level", self.level)("reason", self.reason)(
                "reasonRu", self.reasonRu)("reasonHe", self.reasonHe);
        }
    };

    // The start of one queued job.
    struct JobStart {
        std::string id;
        Date date;
        std::string label;

        friend bool operator==(const JobStart&, const JobStart&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("id", self.id)("date", self.date)("label", self.label);
        }
    };

    // One thinned sample; the figures are 32-bit and written with as few digits as
    // read back the same.
    struct Sample {
        Date date;
        float cpu = 0;     // fraction 0 to 1
        float memory = 0;  // used fraction of total memory
        std::optional<float> celsius;
        std::optional<float> gpu;   // fraction 0 to 1
        std::optional<float> disk;  // used fraction of the boot volume

        friend bool operator==(const Sample&, const Sample&) = default;
        friend void jsonEncode(Json::Writer& w, const Sample& sample);
        // Throws JsonError on a missing required member or a figure no float can hold.
        friend void jsonDecode(const Json::Value& v, Sample& sample);
    };

    // A queued job that is running now, as the queue tells it.
    struct RunningJob {
        std::string id;
        std::optional<Date> started;  // absent when the queue has no start time
        std::string label;
    };

    // In seconds.
    static constexpr double keep = 86400;        // runs and job starts older than this go
    static constexpr double keepSamples = 7200;  // samples older than this go
    static constexpr double sampleEvery = 30;    // at most one sample per this many seconds
    static constexpr double gapAfter = 30;       // a run is extended only within this of its end
    static constexpr double shortestRun = 60;    // old runs shorter than this are merged away
    static constexpr double compactAfter = 600;  // merging applies to runs ended this long ago

    std::vector<Run> runs;            // oldest first, in time order, not overlapping
    std::vector<JobStart> jobStarts;  // by date
    std::vector<Sample> samples;      // oldest first

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("runs", self.runs)("jobStarts", self.jobStarts)("samples", self.samples);
    }

    friend bool operator==(const LoadTrace&, const LoadTrace&) = default;

    // The last run, or none.
    std::optional<Run> current() const;
    // The start of the earliest run of the unbroken trailing runs at the last run's
    // level, gaps between them notwithstanding; none without runs.
    std::optional<Date> levelSince() const;

    // Records one level reading taken at `at`. A reading more than 30 seconds before the
    // last run's end rewinds the trace to it (the clock went back); a reading not after
    // that end changes nothing more.
    void add(LoadLevel level, std::optional<std::string> reason, std::optional<std::string> reasonRu,
             std::optional<std::string> reasonHe, Date at);

    // The sample part of a snapshot, taken at `metrics.timestamp`: appended when there is
    // no sample yet or the last one is at least 30 seconds older. A CPU or memory figure
    // that is not finite gives no sample; another such figure is left absent.
    void addSample(const SystemMetrics& metrics, const std::optional<SensorReport>& sensors);

    // Records the start of every running job not yet recorded, at its start time or at
    // `now` when it has none, keeps the starts sorted by date and trims.
    void note(const std::vector<RunningJob>& running, Date now);

    // One snapshot: its level reading (the first short reason of each language) at its
    // time, and, when due, its sample.
    void add(const VantorSnapshot& snapshot);
    // The running tickets of the queue, as note() above.
    void note(const std::vector<QueueTicket>& queue, Date now);

    // A copy limited to the `seconds` before `now`: runs that end then or later, their
    // starts raised to the window's beginning, and the job starts and samples of the window.
    LoadTrace window(double seconds, Date now) const;

    // The fixed trace shown in screenshots, around `now`, at `level`.
    static LoadTrace demo(Date now, LoadLevel level);

    // Drops what lies after `to`, ending the last run there.
    void rewind(Date to);
    // Folds runs shorter than a minute that ended before `before` into the run they touch.
    void compact(Date before);
    // Drops runs and job starts older than a day and samples older than two hours.
    void trim(Date now);
};
