/*
 * Drives LoadTrace through readings, samples, job notes, trimming, windows, the demo and JSON, and
 * compares the outcome with literal tables. Times in the tests are seconds from one fixed date: at
 * turns them into dates and secs turns them back. Runs get into a trace in two ways: reading goes
 * through add and so exercises its extend, split and rewind rules, while run builds a finished run
 * that a test stores directly, which sets up a state without those rules acting on it. The shape
 * function then reduces a trace to plain values that can be compared and printed.
 */
#include "VantorCore/Readings/LoadTrace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace loadTraceTest {
namespace {

using TraceRun = LoadTrace::Run;

// A whole second, 2027-01-15T08:00:00Z, which the literal dates in JsonForm depend on: second 1
// must come out there as 08:00:01Z.
const Date base = Clock::fromSecondsSince1970(1'800'000'000);

// The cast is needed because a duration in double seconds does not convert implicitly to a clock
// with integer ticks. Fractions such as 29.9 survive as far as the tick of Date allows, and
// negative seconds give dates before base.
Date at(double seconds) {
    return base + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

double secs(Date d) { return std::chrono::duration<double>(d - base).count(); }

// The level must be a name that loadLevel knows, since its result is dereferenced unchecked. The
// translations are derived from the reason by a suffix, the same one that reading uses, so "a"
// brings "a ru" and "a he"; without a reason all three stay empty.
TraceRun run(double start, double end, const std::string& level, std::optional<std::string> reason = std::nullopt) {
    TraceRun r{at(start), at(end), *loadLevel(level), reason, std::nullopt, std::nullopt};
    if (reason) {
        r.reasonRu = *reason + " ru";
        r.reasonHe = *reason + " he";
    }
    return r;
}

// Passes one reading through add, with the arguments a poll would supply, so the extend, gap and
// rewind rules all apply. Calls must come in the order the test wants them seen, because the
// outcome depends on the end of the last run.
void reading(LoadTrace& t, const std::string& level, double when, std::optional<std::string> reason = std::nullopt) {
    std::optional<std::string> ru, he;
    if (reason) {
        ru = *reason + " ru";
        he = *reason + " he";
    }
    t.add(*loadLevel(level), reason, ru, he, at(when));
}

// (start, end, level, reason) of every run.
struct Shape {
    // Leaves out the two translated reasons, so a comparison of shapes says nothing about them;
    // DemoTrace and JsonForm check those separately.
    double start, end;
    std::string level;
    std::optional<std::string> reason;
    friend bool operator==(const Shape&, const Shape&) = default;
    // Lets gtest print a failed comparison readably, for example busy[0,6]c, with "-" for a run
    // that has no reason.
    friend std::ostream& operator<<(std::ostream& o, const Shape& s) {
        return o << s.level << "[" << s.start << "," << s.end << "]" << s.reason.value_or("-");
    }
};

std::vector<Shape> shape(const LoadTrace& t) {
    std::vector<Shape> out;
    for (const TraceRun& r : t.runs) out.push_back({secs(r.start), secs(r.end), std::string(rawValue(r.level)), r.reason});
    return out;
}

// Both shares are powers of two, so they are exact as float and can be compared with plain
// equality.
LoadTrace::Sample sample(double when) {
    LoadTrace::Sample s;
    s.date = at(when);
    s.cpu = 0.5f;
    s.memory = 0.25f;
    return s;
}

// Chosen so that the shares come out exact: memory is 250 of 1000, or 0.25, and the root volume
// has 25 of 100 bytes free, so its used share is 0.75.
SystemMetrics metricsAt(double when) {
    SystemMetrics m;
    m.timestamp = at(when);
    m.cpu.usage = 0.5;
    m.memory.totalBytes = 1000;
    m.memory.usedBytes = 250;
    m.volumes = {{"/", "root", 100, 25}};
    return m;
}

}  // namespace

TEST(LoadTrace, ReadingsExtendSplitOrStartRuns) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, double, std::optional<std::string>>> readings;
        std::vector<Shape> expected;
    };
    // A reading of the same level at most 30 seconds after the last end moves that end and
    // replaces the reason. Another level closes the run at the reading's time and opens a run of
    // zero length there, as with busy [0,3] and ok [3,3]. In the last case the run ends at 20, so
    // the reading at 20 is not later and the one at 5 is only 15 seconds earlier: both are
    // ignored.
    const std::vector<Case> cases = {
        {"busy three times extends one run with the latest reasons",
         {{"busy", 0, "a"}, {"busy", 3, "b"}, {"busy", 6, "c"}},
         {{0, 6, "busy", "c"}}},
        {"busy again without reasons clears them",
         {{"busy", 0, "a"}, {"busy", 3, std::nullopt}},
         {{0, 3, "busy", std::nullopt}}},
        {"busy then ok touch; ok keeps no reasons",
         {{"busy", 0, "a"}, {"ok", 3, "ignored"}},
         {{0, 3, "busy", "a"}, {3, 3, "ok", std::nullopt}}},
        {"ok extended keeps no reasons", {{"ok", 0, std::nullopt}, {"ok", 3, "x"}}, {{0, 3, "ok", std::nullopt}}},
        {"30 seconds after still extends", {{"busy", 0, "a"}, {"busy", 30, "a"}}, {{0, 30, "busy", "a"}}},
        {"31 seconds after leaves a gap", {{"busy", 0, "a"}, {"busy", 31, "a"}}, {{0, 0, "busy", "a"}, {31, 31, "busy", "a"}}},
        {"a reading not after the end is old news",
         {{"busy", 0, "a"}, {"busy", 20, "a"}, {"critical", 20, "b"}, {"critical", 5, "b"}},
         {{0, 20, "busy", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTrace t;
        for (const auto& [level, when, reason] : c.readings) reading(t, level, when, reason);
        EXPECT_EQ(shape(t), c.expected);
    }
}

TEST(LoadTrace, AReadingFarBeforeTheEndRewindsTheTrace) {
    struct Case {
        const char* name;
        std::vector<TraceRun> runs;
        double readingAt;
        std::vector<Shape> expected;
    };
    // Each reading lies more than 30 seconds before the last end, so the trace is first cut back
    // to the reading's time. At 240 the only run is cut from 300 to 240, and the reading then sits
    // exactly on its end and adds nothing. At 150 the later run is dropped and the remaining end
    // is 100; 50 seconds is too long to bridge, so the reading opens its own run.
    const std::vector<Case> cases = {
        {"inside the only run: cut there, nothing appended", {run(0, 300, "busy", "a")}, 240, {{0, 240, "busy", "a"}}},
        {"before a later run: that run goes",
         {run(0, 100, "ok"), run(100, 300, "busy", "a")},
         50,
         {{0, 50, "ok", std::nullopt}}},
        {"in a gap: the reading starts a run of its own",
         {run(0, 100, "ok"), run(200, 300, "busy", "a")},
         150,
         {{0, 100, "ok", std::nullopt}, {150, 150, "critical", "new"}}},
        {"before everything: only the reading remains", {run(100, 300, "busy", "a")}, 0, {{0, 0, "critical", "new"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTrace t;
        t.runs = c.runs;
        // The jobs and samples are spread across the times of the readings, so a rewind has to
        // remove them along with the runs; otherwise the trace would hold entries later than its
        // newest reading.
        t.jobStarts = {{"1", at(10), "a"}, {"2", at(250), "b"}};
        t.samples = {sample(200), sample(240), sample(270)};
        reading(t, "critical", c.readingAt, "new");
        EXPECT_EQ(shape(t), c.expected);
        for (const auto& j : t.jobStarts) EXPECT_LE(secs(j.date), c.readingAt);
        for (const auto& s : t.samples) EXPECT_LE(secs(s.date), c.readingAt);
    }

    LoadTrace t;
    // The loops above would also pass on emptied lists, so the survivors are counted here. A
    // reading at 240 drops the job at 250 and the sample at 270 but keeps the sample at exactly
    // 240. The run keeps reason "a" although the reading has the same level and brings "b".
    t.runs = {run(0, 300, "busy", "a")};
    t.jobStarts = {{"1", at(10), "a"}, {"2", at(250), "b"}};
    t.samples = {sample(200), sample(240), sample(270)};
    reading(t, "busy", 240, "b");
    EXPECT_EQ(shape(t), (std::vector<Shape>{{0, 240, "busy", "a"}}));
    ASSERT_EQ(t.jobStarts.size(), 1u);
    EXPECT_EQ(t.jobStarts[0].id, "1");
    ASSERT_EQ(t.samples.size(), 2u);
    EXPECT_EQ(secs(t.samples.back().date), 240);

    // Within 30 seconds before the end is old news, not a rewind.
    LoadTrace near;
    near.runs = {run(0, 300, "busy", "a")};
    near.samples = {sample(290)};
    // 275 is 25 seconds before the end at 300, so the reading is ignored as a whole: the sample at
    // 290 survives even though it is later than the reading.
    reading(near, "ok", 275);
    EXPECT_EQ(shape(near), (std::vector<Shape>{{0, 300, "busy", "a"}}));
    EXPECT_EQ(near.samples.size(), 1u);
}

TEST(LoadTrace, CompactionFoldsOldShortRunsIntoTheirNeighbour) {
    struct Case {
        const char* name;
        std::vector<TraceRun> runs;
        std::vector<Shape> expected;
    };
    // Only runs that end before this time may be folded. Most cases end long before it; the last
    // one ends exactly on it to show that the limit itself is excluded.
    const double cutoff = 10000;
    // A run under 60 seconds folds into the run it touches, with up to one second between them
    // counting as touching. The exception is a short worse run after a long calmer one, which
    // stays so that a brief spike is not lost. Folding keeps the worse level with its reason: the
    // five flickers of 10 seconds become one critical run from 0 to 50 with reason "c".
    const std::vector<Case> cases = {
        {"a short worse excursion after a long calm run stays",
         {run(0, 1000, "ok"), run(1000, 1020, "overloaded", "o")},
         {{0, 1000, "ok", std::nullopt}, {1000, 1020, "overloaded", "o"}}},
        {"a short calm run after a long busy run folds in",
         {run(0, 1000, "busy", "b"), run(1000, 1020, "ok")},
         {{0, 1020, "busy", "b"}}},
        {"a short calm run then a short worse one: the worse level wins",
         {run(0, 20, "ok"), run(20, 40, "busy", "b")},
         {{0, 40, "busy", "b"}}},
        {"equal levels: the later reason wins",
         {run(0, 20, "busy", "first"), run(20, 40, "busy", "second")},
         {{0, 40, "busy", "second"}}},
        {"equal levels without a reason keep the earlier one",
         {run(0, 20, "busy", "first"), run(20, 40, "busy")},
         {{0, 40, "busy", "first"}}},
        {"flickers fold into one",
         {run(0, 10, "ok"), run(10, 20, "busy", "b"), run(20, 30, "ok"), run(30, 40, "critical", "c"), run(40, 50, "ok")},
         {{0, 50, "critical", "c"}}},
        {"one second apart still touches",
         {run(0, 1000, "busy", "b"), run(1001, 1020, "ok")},
         {{0, 1020, "busy", "b"}}},
        {"two seconds apart is a gap",
         {run(0, 1000, "busy", "b"), run(1002, 1020, "ok")},
         {{0, 1000, "busy", "b"}, {1002, 1020, "ok", std::nullopt}}},
        {"a run of a full minute stays",
         {run(0, 1000, "busy", "b"), run(1000, 1060, "ok")},
         {{0, 1000, "busy", "b"}, {1000, 1060, "ok", std::nullopt}}},
        {"a run ending at the cutoff stays",
         {run(0, 9990, "busy", "b"), run(9990, 10000, "ok")},
         {{0, 9990, "busy", "b"}, {9990, 10000, "ok", std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTrace t;
        t.runs = c.runs;
        // Called directly, so that the cutoff is chosen by the test and not by the time of a
        // reading.
        t.compact(at(cutoff));
        EXPECT_EQ(shape(t), c.expected);
    }
}

TEST(LoadTrace, CompactionRunsOnlyWhenARunIsAppended) {
    // Holds one foldable run, the ok from 3000 to 3020 after a long busy one, and one that must
    // stay, the overloaded from 1000 to 1020 after a long ok. Whether the first is still there
    // shows if compaction has run.
    const std::vector<TraceRun> old = {run(0, 1000, "ok"), run(1000, 1020, "overloaded", "o"), run(1020, 2000, "ok"),
                                  run(2000, 3000, "busy", "b"), run(3000, 3020, "ok"), run(3020, 4990, "busy", "c")};
    LoadTrace extended;
    extended.runs = old;
    // Same level and 10 seconds after the end at 4990, so the last run is merely extended and all
    // six runs remain, the foldable one included.
    reading(extended, "busy", 5000, "c");
    EXPECT_EQ(extended.runs.size(), old.size());

    LoadTrace appended;
    appended.runs = old;
    // Another level appends a run, which triggers compaction. The ok run folds into the busy one
    // before it, giving 2000 to 3020. The next busy run touches that one and has the same level
    // but stays separate, because at almost 2000 seconds it is not short; its end moves to 5000,
    // where the critical run begins.
    reading(appended, "critical", 5000, "x");
    EXPECT_EQ(shape(appended), (std::vector<Shape>{{0, 1000, "ok", std::nullopt},
                                                    {1000, 1020, "overloaded", "o"},
                                                    {1020, 2000, "ok", std::nullopt},
                                                    {2000, 3020, "busy", "b"},
                                                    {3020, 5000, "busy", "c"},
                                                    {5000, 5000, "critical", "x"}}));
}

TEST(LoadTrace, CurrentAndLevelSince) {
    LoadTrace t;
    EXPECT_FALSE(t.current());
    EXPECT_FALSE(t.levelSince());
    // The gap between 200 and 300 does not restart the level: both last runs are busy, so
    // levelSince goes back to 100, while current gives the newest run alone.
    t.runs = {run(0, 100, "ok"), run(100, 200, "busy", "a"), run(300, 400, "busy", "b")};
    EXPECT_EQ(t.current()->reason, "b");
    EXPECT_EQ(t.levelSince(), at(100));
    t.runs.push_back(run(400, 450, "ok"));
    EXPECT_EQ(t.levelSince(), at(400));
}

TEST(LoadTrace, SamplesComeAtMostEveryHalfMinute) {
    LoadTrace t;
    SensorReport s;
    s.cpuCelsius = 61.5;
    s.gpuPercent = 37;
    t.addSample(metricsAt(0), s);
    t.addSample(metricsAt(10), s);
    // The spacing is measured from the last stored sample at 0, so 10 and 29.9 are refused and
    // exactly 30 is accepted.
    t.addSample(metricsAt(29.9), s);
    t.addSample(metricsAt(30), std::nullopt);
    ASSERT_EQ(t.samples.size(), 2u);
    const LoadTrace::Sample& first = t.samples[0];
    EXPECT_EQ(first.cpu, 0.5f);
    EXPECT_EQ(first.memory, 0.25f);
    EXPECT_EQ(first.celsius, 61.5f);
    // The sensor reports percent and the sample stores a share: 37 becomes 0.37, rounded to float,
    // which is why the literal needs its f suffix.
    EXPECT_EQ(first.gpu, 0.37f);
    EXPECT_EQ(first.disk, 0.75f);
    EXPECT_FALSE(t.samples[1].celsius);
    EXPECT_FALSE(t.samples[1].gpu);

    struct Case {
        const char* name;
        void (*change)(SystemMetrics&);
        std::optional<float> memory, disk;  // memory absent: no sample at all
    };
    // A missing root volume leaves disk empty, whereas zero or impossible sizes give a share of 0,
    // so neither a division by zero nor a negative share gets stored. The /boot volume is entirely
    // free, so taking the first volume would give 0 and not 0.75. The value 1e300 is a finite
    // double but does not fit a float, so it is refused like a NaN.
    const std::vector<Case> cases = {
        {"no volumes: no disk", [](SystemMetrics& m) { m.volumes.clear(); }, 0.25f, std::nullopt},
        {"zero total memory", [](SystemMetrics& m) { m.memory = {}; }, 0.0f, 0.75f},
        {"free above total", [](SystemMetrics& m) { m.volumes[0].freeBytes = 500; }, 0.25f, 0.0f},
        {"empty volume", [](SystemMetrics& m) { m.volumes[0] = {"/", "root", 0, 0}; }, 0.25f, 0.0f},
        {"the root volume, not the first",
         [](SystemMetrics& m) { m.volumes.insert(m.volumes.begin(), SystemMetrics::Volume{"/boot", "b", 100, 100}); },
         0.25f, 0.75f},
        {"cpu not a number: no sample", [](SystemMetrics& m) { m.cpu.usage = std::nan(""); }, std::nullopt, std::nullopt},
        {"cpu beyond any float: no sample", [](SystemMetrics& m) { m.cpu.usage = 1e300; }, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemMetrics m = metricsAt(0);
        c.change(m);
        LoadTrace one;
        one.addSample(m, std::nullopt);
        if (!c.memory) {
            EXPECT_TRUE(one.samples.empty());
            // There is no stored sample to look at in these cases, and indexing the empty vector
            // below would be undefined.
            continue;
        }
        ASSERT_EQ(one.samples.size(), 1u);
        EXPECT_EQ(one.samples[0].memory, *c.memory);
        EXPECT_EQ(one.samples[0].disk, c.disk);
    }

    SensorReport hot;
    // A temperature that is not finite costs only its own field, unlike a bad cpu value, which
    // drops the entire sample.
    hot.cpuCelsius = std::numeric_limits<double>::infinity();
    LoadTrace withBadHeat;
    withBadHeat.addSample(metricsAt(0), hot);
    ASSERT_EQ(withBadHeat.samples.size(), 1u);
    EXPECT_FALSE(withBadHeat.samples[0].celsius);
}

TEST(LoadTrace, NoteRecordsEachRunningJobOnce) {
    LoadTrace t;
    std::vector<LoadTrace::RunningJob> running = {{"7", at(50), "make"}, {"8", std::nullopt, "ninja"}, {"9", at(10), "cargo"}};
    t.note(running, at(100));
    // The same jobs again, 3 seconds later. Job "8" has no start time of its own and took the time
    // of the first note, 100; were it not recognised by its id, it would appear a second time with
    // 103. The expected order is by start time, 10, 50, 100, and not the order in which the jobs
    // were passed.
    t.note(running, at(103));
    ASSERT_EQ(t.jobStarts.size(), 3u);
    EXPECT_EQ(t.jobStarts[0], (LoadTrace::JobStart{"9", at(10), "cargo"}));
    EXPECT_EQ(t.jobStarts[1], (LoadTrace::JobStart{"7", at(50), "make"}));
    EXPECT_EQ(t.jobStarts[2], (LoadTrace::JobStart{"8", at(100), "ninja"}));
}

TEST(LoadTrace, TrimDropsADayOfRunsAndTwoHoursOfSamples) {
    const double day = 86400;
    LoadTrace t;
    t.runs = {run(0, 100, "ok"), run(100, 200, "busy", "a"), run(300, day + 500, "ok")};
    t.jobStarts = {{"1", at(199), "a"}, {"2", at(200), "b"}, {"3", at(day), "c"}};
    t.samples = {sample(day + 200 - 7201), sample(day + 200 - 7200), sample(day + 100)};
    // One day before this is second 200. The run ending at 100 goes, the one ending exactly at 200
    // stays with its start still at 100, and of the jobs only the one at 199 goes. Samples have
    // the shorter limit: 7201 seconds old is dropped, 7200 is kept.
    t.trim(at(day + 200));
    EXPECT_EQ(shape(t), (std::vector<Shape>{{100, 200, "busy", "a"}, {300, day + 500, "ok", std::nullopt}}));
    ASSERT_EQ(t.jobStarts.size(), 2u);
    EXPECT_EQ(t.jobStarts[0].id, "2");
    ASSERT_EQ(t.samples.size(), 2u);
    EXPECT_EQ(secs(t.samples[0].date), day + 200 - 7200);

    t.trim(at(10 * day));
    EXPECT_TRUE(t.runs.empty());
    EXPECT_TRUE(t.jobStarts.empty());
    EXPECT_TRUE(t.samples.empty());
}

TEST(LoadTrace, WindowKeepsTheLastSecondsAndRaisesStarts) {
    LoadTrace t;
    t.runs = {run(0, 100, "ok"), run(100, 500, "busy", "a"), run(600, 900, "ok")};
    t.jobStarts = {{"1", at(100), "a"}, {"2", at(400), "b"}};
    t.samples = {sample(399), sample(400), sample(800)};
    // The window opens at 1000 - 600 = 400. The run from 100 to 500 reaches into it and has its
    // start raised to 400, which trim would not do. Jobs and samples at exactly 400 are inside.
    LoadTrace w = t.window(600, at(1000));
    EXPECT_EQ(shape(w), (std::vector<Shape>{{400, 500, "busy", "a"}, {600, 900, "ok", std::nullopt}}));
    ASSERT_EQ(w.jobStarts.size(), 1u);
    EXPECT_EQ(w.jobStarts[0].id, "2");
    EXPECT_EQ(w.samples.size(), 2u);

    // Lengths that are not finite must not reach date arithmetic as they are: positive infinity
    // returns the entire trace, while NaN and negative infinity leave no runs.
    EXPECT_EQ(t.window(std::numeric_limits<double>::infinity(), at(1000)), t);
    EXPECT_EQ(t.window(std::nan(""), at(1000)).runs.size(), 0u);
    EXPECT_EQ(t.window(-std::numeric_limits<double>::infinity(), at(1000)), LoadTrace{});
}

TEST(LoadTrace, DemoTrace) {
    LoadTrace critical = LoadTrace::demo(at(0), LoadLevel::critical);
    // The ten minutes between -2820 and -2220 are left without a run, so the demo also shows a gap
    // in the trace.
    EXPECT_EQ(shape(critical), (std::vector<Shape>{{-7200, -2820, "ok", std::nullopt},
                                                    {-2220, -480, "ok", std::nullopt},
                                                    {-480, 0, "critical", "CPU 84%"}}));
    EXPECT_EQ(critical.runs[2].reasonRu, "процессор 84%");
    EXPECT_EQ(critical.runs[2].reasonHe, "מעבד 84%");
    ASSERT_EQ(critical.jobStarts.size(), 3u);
    EXPECT_EQ(critical.jobStarts[1], (LoadTrace::JobStart{"2", at(-540), "xcodebuild test"}));
    EXPECT_EQ(critical.jobStarts[2], (LoadTrace::JobStart{"3", at(-180), "swift test"}));

    // Half-minute samples over two hours, without the ten minutes between -47 and -37.
    ASSERT_EQ(critical.samples.size(), 241u - 19u);
    EXPECT_EQ(secs(critical.samples.front().date), -7200);
    EXPECT_EQ(secs(critical.samples.back().date), 0);
    for (size_t i = 1; i < critical.samples.size(); ++i) {
        double gap = secs(critical.samples[i].date) - secs(critical.samples[i - 1].date);
        EXPECT_TRUE(gap == 30 || gap == 600) << gap;
    }
    const LoadTrace::Sample& last = critical.samples.back();  // m = 0: S = 1, W = 0
    EXPECT_FLOAT_EQ(last.cpu, 0.84f);
    EXPECT_FLOAT_EQ(last.memory, 0.67f);
    EXPECT_FLOAT_EQ(*last.celsius, 78);
    EXPECT_FLOAT_EQ(*last.gpu, 0.3f);
    EXPECT_FLOAT_EQ(*last.disk, 0.16f);

    // With ok as the final level the load episode still appears, as a busy run that ends two
    // minutes before now, followed by a calm run up to now.
    LoadTrace ok = LoadTrace::demo(at(0), LoadLevel::ok);
    EXPECT_EQ(shape(ok), (std::vector<Shape>{{-7200, -2820, "ok", std::nullopt},
                                              {-2220, -480, "ok", std::nullopt},
                                              {-480, -120, "busy", "CPU 84%"},
                                              {-120, 0, "ok", std::nullopt}}));
}

TEST(LoadTrace, JsonForm) {
    LoadTrace t;
    t.runs = {run(0, 3, "busy", "a"), run(3, 3, "ok")};
    t.jobStarts = {{"1", at(1), "make"}};
    LoadTrace::Sample s = sample(2);
    s.cpu = 0.22f;
    s.gpu = 0.37f;
    t.samples = {s};
    std::optional<std::string> text = Json::toJson(t, Json::Form::store);
    ASSERT_TRUE(text);
    // Keys come in alphabetical order and empty optionals are left out, as the ok run without
    // reasons shows. The floats must be written in their short form: widened to double, 0.22f
    // would print as 0.2199999988.
    EXPECT_EQ(*text,
              "{\"jobStarts\":[{\"date\":\"2027-01-15T08:00:01Z\",\"id\":\"1\",\"label\":\"make\"}],"
              "\"runs\":[{\"end\":\"2027-01-15T08:00:03Z\",\"level\":\"busy\",\"reason\":\"a\",\"reasonHe\":\"a he\","
              "\"reasonRu\":\"a ru\",\"start\":\"2027-01-15T08:00:00Z\"},"
              "{\"end\":\"2027-01-15T08:00:03Z\",\"level\":\"ok\",\"start\":\"2027-01-15T08:00:03Z\"}],"
              "\"samples\":[{\"cpu\":0.22,\"date\":\"2027-01-15T08:00:02Z\",\"gpu\":0.37,\"memory\":0.25}]}");
    EXPECT_EQ(Json::fromJson<LoadTrace>(*text, Json::Form::store), t);

    // Each text breaks one thing: the samples list is absent, memory is absent, cpu exceeds the
    // float range, an optional gpu has the wrong type, and a job has no label. One bad element
    // rejects the entire trace instead of being skipped.
    const char* broken[] = {
        "{\"runs\":[],\"jobStarts\":[]}",
        "{\"runs\":[],\"jobStarts\":[],\"samples\":[{\"date\":\"2027-01-15T08:00:02Z\",\"cpu\":0.5}]}",
        "{\"runs\":[],\"jobStarts\":[],\"samples\":[{\"date\":\"2027-01-15T08:00:02Z\",\"cpu\":1e300,\"memory\":0}]}",
        "{\"runs\":[],\"jobStarts\":[],\"samples\":[{\"date\":\"2027-01-15T08:00:02Z\",\"cpu\":0,\"memory\":0,\"gpu\":\"x\"}]}",
        "{\"runs\":[],\"jobStarts\":[{\"id\":\"1\",\"date\":\"2027-01-15T08:00:02Z\"}],\"samples\":[]}",
    };
    for (const char* b : broken) EXPECT_FALSE(Json::fromJson<LoadTrace>(b, Json::Form::store)) << b;

    // JSON has no form for NaN, so a single such field, even an optional one, makes the entire
    // trace fail to serialize.
    LoadTrace::Sample nan = sample(5);
    nan.celsius = std::nanf("");
    t.samples.push_back(nan);
    EXPECT_FALSE(Json::toJson(t, Json::Form::store));
}

}  // namespace loadTraceTest
