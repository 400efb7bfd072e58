/*
 * Turns a demonstration ticket into a finished job: its position picks an entry from a fixed
 * outcome table and sets how far back from the caller's time the copy was created, started and
 * ended.
 */
#include "Tavrin_Kelvane/Render/DemoQueueRecords.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace Render {

namespace {

struct FinishedOutcome {
    QueueRecord::Result result;
    std::optional<std::int32_t> status;
};

constexpr std::array<FinishedOutcome, 3> finishedOutcomes{{
    {QueueRecord::Result::done, 0},
    {QueueRecord::Result::failed, 65},
    {QueueRecord::Result::removed, std::nullopt},
}};

}  // namespace

QueueRecord demoQueueRecord(int index, const QueueTicket& ticket, Date now) {
    if (index < 0 || index >= static_cast<int>(finishedOutcomes.size()))
        throw DemoRecordIndexError("no finished demonstration job at position " + std::to_string(index));
    using std::chrono::seconds;
    // A copy, so the caller's ticket keeps its times. At index 1 it is created 4900 s, started
    // 4500 s and ended 2400 s before now: 400 s waiting, 2100 s running.
    QueueTicket ran = ticket;
    ran.created = now - seconds(3700 + 1200 * index);
    ran.started = now - seconds(3600 + 900 * index);
    const Date ended = now - seconds(1800 + 600 * index);
    const FinishedOutcome& outcome = finishedOutcomes[static_cast<std::size_t>(index)];
    return QueueRecord(ran, ended, outcome.result, outcome.status, std::nullopt);
}

}  // namespace Render
