// A boot volume whose space could not be read at all is unknown, never full: every
// reader of the snapshot treats the disk as fine, while a nearly full one still alarms
// each of them.
#include "VantorCore/Advisor/Advisor.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Readings/Health.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace unknownBootVolumeTest {
using namespace queuetest;

namespace {

// The shift is done on a 64-bit value, so multiples such as 500 * GiB do not overflow.
constexpr std::int64_t GiB = 1LL << 30;

// A calm 8-core machine with half its memory used and the given volumes, assessed the
// way the sampler does it.
VantorSnapshot machine(std::vector<SystemMetrics::Volume> volumes) {
    VantorSnapshot s;
    SystemMetrics& m = s.metrics;
    m.timestamp = at(base);
    m.cpu.usage = 0.2;
    m.cpu.logicalCores = 8;
    m.cpu.performanceCores = 8;
    m.cpu.loadAverage1m = 1;
    // Matches the usage above: 8 cores, 20% busy, leave 8 * 0.8 = 6.4 free.
    m.cpu.freeCores = 6.4;
    m.memory.totalBytes = 16 * GiB;
    m.memory.usedBytes = 8 * GiB;
    m.memory.availableBytes = 8 * GiB;
    m.thermalState = "nominal";
    m.volumes = std::move(volumes);
    // The assessment and the health below are derived from the metrics, so every metric has to be
    // set before this point. A volume added to the snapshot later would not show in either.
    s.assessment = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 4, 0);
    s.assessment.freeCores = m.cpu.freeCores;
    s.health = Health::assess(m, 0, std::nullopt, std::nullopt, {});
    return s;
}

// Puts "; " between parts only, so an empty list gives an empty string and a single part comes
// back unchanged.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

bool mentionsDisk(const std::string& text) {
    return text.find("disk") != std::string::npos || text.find("Disk") != std::string::npos;
}

// Keeps the lines that speak of a disk and cuts each at its first colon, so expectations name the
// heading and not the changing details after it. A line without a colon is kept whole, since
// substr with npos runs to the end.
std::string diskLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (mentionsDisk(line)) out.push_back(line.substr(0, line.find(':')));
    }
    return joined(out);
}

// What the queue answers a single waiting ticket.
std::string admission(const VantorSnapshot& s) {
    // Both machines are put to the queue in turn, so it is reset and given its one ticket each
    // time; otherwise the second answer could depend on the first.
    freshQueue();
    storeTickets({waiting("A")});
    JobQueue::Step step = JobQueue::step("A", s.assessment, std::nullopt, at(base), {});
    if (step.kind == JobQueue::Step::Kind::go) return "go";
    // The step's kind only says whether the job may go, so the reason for waiting is read from the
    // stored ticket after the step. The fallback texts "?" and "gone" match neither expected
    // answer, so a missing reason or a lost ticket fails the test.
    for (const QueueTicket& t : JobQueue::load()) {
        if (t.id == "A") return "wait: " + t.waitReason.value_or("?");
    }
    return "gone";
}

// One reader of the snapshot, with its answer reduced to text so that levels, scores, tables and
// queue steps can all be compared in the same loop. To cover a further reader, add an entry with
// both expected texts.
struct Consumer {
    const char* name;
    std::function<std::string(const VantorSnapshot&)> verdict;
    std::string unknown;  // no boot volume could be read
    std::string full;     // 1 GiB free on "/"
};

}  // namespace

TEST(UnknownBootVolume, IsFineForEveryReaderWhileAFullOneAlarmsThem) {
    TestFolder store;
    // The compact status entry captures this by reference, so it has to outlive the list of
    // consumers.
    const Compact::Surroundings around{std::nullopt, store.path(), at(base)};
    const std::vector<Consumer> consumers = {
        {"advisor level", [](const VantorSnapshot& s) { return std::string(rawValue(s.assessment.level)); }, "ok",
         "critical"},
        {"advisor reasons", [](const VantorSnapshot& s) { return joined(s.assessment.reasons); }, "",
         "boot disk almost full: 1.0 GB free"},
        {"advisor advice", [](const VantorSnapshot& s) { return diskLines(s.assessment.advice); }, "", "Disk is low"},
        {"parallel jobs", [](const VantorSnapshot& s) { return std::to_string(s.assessment.recommendedParallelJobs); },
         "3", "0"},
        {"health",
         [](const VantorSnapshot& s) {
             std::vector<std::string> reasons;
             for (const Health::Deduction& d : s.health->deductions) reasons.push_back(d.reason);
             // The space after the score is written even when nothing was deducted, which is why
             // the expected text for an unknown volume is "100 " with a trailing blank.
             return std::to_string(s.health->score) + " " + joined(reasons);
         },
         "100 ", "70 disk almost full"},
        {"compact status",
         [&](const VantorSnapshot& s) {
             Compact::Table t = Compact::status(s, 0, around);
             std::string advice = diskLines(Compact::advice(s, std::nullopt, store.path()));
             return std::string(t.count("disk_low") ? "disk_low " : "") + advice;
         },
         "", "disk_low Disk is low"},
        {"compact line",
         [](const VantorSnapshot& s) {
             const std::string line = Compact::line(s);
             const size_t disk = line.find("disk");
             // Joins the text before the first colon with the piece from "disk" up to the next
             // comma. If no comma follows, npos minus the position is still larger than what is
             // left, and substr stops at the end of the line.
             return line.substr(0, line.find(':')) +
                    (disk == std::string::npos ? "" : " | " + line.substr(disk, line.find(',', disk) - disk));
         },
         "Mac load OK", "Mac load CRITICAL | disk 1 GB free"},
        {"load trace",
         [](const VantorSnapshot& s) {
             LoadTrace trace;
             trace.addSample(s.metrics, std::nullopt);
             if (trace.samples.empty()) return std::string("no sample");
             // The sample stores the used share as a fraction, unset when there was no volume to
             // measure. With 1 of 500 GiB free it is 499 / 500 = 0.998, shown as 99.8% used.
             std::optional<float> disk = trace.samples.back().disk;
             return disk ? NumberText::fixed1(*disk * 100) + "% used" : std::string("no disk");
         },
         "no disk", "99.8% used"},
        {"admission", admission, "go", "wait: disk"},
    };

    // An empty volume list is how a boot volume that could not be read appears in the metrics.
    const VantorSnapshot unknown = machine({});
    const VantorSnapshot full = machine({{"/", "root", 500 * GiB, GiB}});
    // Both machines differ only in their volumes, so any difference between the two verdicts comes
    // from the disk.
    for (const Consumer& c : consumers) {
        EXPECT_EQ(c.verdict(unknown), c.unknown) << c.name;
        EXPECT_EQ(c.verdict(full), c.full) << c.name;
    }
}

}  // namespace unknownBootVolumeTest
