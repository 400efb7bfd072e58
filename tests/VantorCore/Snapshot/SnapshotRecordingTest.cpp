/*
 * Feeds hand-built snapshots and tickets to a LoadTrace and a MetricHistory and checks what each
 * one keeps. One builder makes a busy snapshot whose reasonsEn may be present or absent, which
 * decides the text a run of the trace carries. The second test reaches the trace through note
 * instead of add, where a ticket's state decides whether it is recorded.
 */
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <gtest/gtest.h>

namespace snapshotRecordingTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

VantorSnapshot busyAt(double seconds, std::optional<std::vector<std::string>> reasonsEn) {
    VantorSnapshot s;
    s.metrics.timestamp = at(seconds);
    s.metrics.cpu.usage = 0.9;
    s.metrics.memory.totalBytes = 100;
    s.metrics.memory.usedBytes = 50;
    s.assessment.level = LoadLevel::busy;
    s.assessment.reasons = {"CPU 90% used"};
    s.assessment.reasonsEn = std::move(reasonsEn);
    s.assessment.reasonsRu = {"ЦП занят на 90%"};
    return s;
}

TEST(SnapshotRecording, TheTraceTakesTheShortReasonWhenThereIsOneElseTheDetailedOne) {
    LoadTrace trace;
    trace.add(busyAt(1800000000, std::vector<std::string>{"CPU busy"}));
    ASSERT_EQ(trace.runs.size(), 1u);
    EXPECT_EQ(trace.runs[0].level, LoadLevel::busy);
    EXPECT_EQ(trace.runs[0].reason, "CPU busy");
    EXPECT_EQ(trace.runs[0].reasonRu, "ЦП занят на 90%");
    // busyAt sets no text for this field, so it stays unset instead of borrowing one of the other
    // two.
    EXPECT_FALSE(trace.runs[0].reasonHe);
    EXPECT_EQ(trace.samples.size(), 1u);

    LoadTrace plain;
    plain.add(busyAt(1800000000, std::nullopt));
    // at(0) throws on an empty list, so a trace without runs fails here instead of reading past
    // the end.
    EXPECT_EQ(plain.runs.at(0).reason, "CPU 90% used");
}

TEST(SnapshotRecording, TheTraceNotesRunningTicketsOnlyAndTheHistoryTakesThePoint) {
    QueueTicket running, waiting;
    running.id = "A";
    running.label = "build";
    running.state = QueueTicket::State::running;
    running.started = at(1800000000);
    waiting.id = "B";
    waiting.state = QueueTicket::State::waiting;
    LoadTrace trace;
    trace.note(std::vector<QueueTicket>{running, waiting}, at(1800000010));
    ASSERT_EQ(trace.jobStarts.size(), 1u);
    EXPECT_EQ(trace.jobStarts[0].id, "A");
    // The recorded date is the ticket's own start, ten seconds before the time handed to note.
    EXPECT_EQ(trace.jobStarts[0].date, at(1800000000));

    MetricHistory history;
    history.add(busyAt(1800000000, std::nullopt));
    ASSERT_EQ(history.points.size(), 1u);
    EXPECT_EQ(history.points[0].date, at(1800000000));
}

}  // namespace

}  // namespace snapshotRecordingTest
