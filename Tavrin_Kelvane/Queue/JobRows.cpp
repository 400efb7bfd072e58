/*
 * Turns queue tickets, the simulator service's health and a given time into a plain model of the
 * job list that can be compared before anything is drawn. section() counts the waiting tickets and
 * builds one Line from the whole queue, then hands both to the private row() for each shown
 * ticket. That row() fills in the symbol, status, controls, moves and reason. The time comes in as
 * an argument and no state is kept between calls.
 */
#include "Tavrin_Kelvane/Queue/JobRows.hpp"

#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"
#include "Tavrin_Kelvane/Queue/WaitReasonText.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <algorithm>
#include <map>

namespace JobRows {

namespace {

// With a lost link remotePaused is ignored here, so the job gets the green play symbol like other
// running ones.
bool pausedElsewhere(const QueueTicket& t) {
    return isRunning(t) && t.remotePaused && t.remoteState != RemoteState::lost;
}

void setSymbol(Row& row, const QueueTicket& t) {
    if (isWaiting(t)) {
        row.symbol = "clock";
        row.symbolTint = Tint::secondary;
    } else if (pausedElsewhere(t)) {
        row.symbol = "pause.circle.fill";
        row.symbolTint = Tint::secondary;
    } else {
        row.symbol = "play.circle.fill";
        row.symbolTint = Tint::green;
    }
}

// The first matching case wins: silence, then waiting for simulators, then the plain text.
// lostLink is set only in the last case, so a silent job does not show it beside its status; the
// tooltip stays empty there.
void setStatus(Row& row, const QueueTicket& t, const std::optional<SimHealth>& health, Date now) {
    if (std::optional<std::int64_t> silent = t.silentMinutes(); t.silentSeconds && silent) {
        row.status = Row::Status::silent;
        row.statusText = "молчит " + std::to_string(*silent) + " мин";
        row.statusTooltip = "Уже " + std::to_string(*silent) +
                            " мин задача не грузит процессор и диск и ничего не выводит. Возможно, она зависла: "
                            "остановите её, если так.";
    } else if (JobQueue::waitsForSimulators(t, health, now)) {
        row.status = Row::Status::waitsForSimulators;
        row.statusText = "ждёт симуляторы";
        row.statusTooltip = "Задаче нужны симуляторы, а их служба не отвечает. Задача начнётся сама, когда служба "
                            "ответит; остальные задачи идут мимо неё.";
    } else {
        row.status = Row::Status::text;
        row.statusText = statusText(t, now);
        row.lostLink = isRunning(t) && t.remoteState == RemoteState::lost;
    }
}

// Each ticket's place in the line the owner reorders (waiting, neither cancelled nor
// forced, in queue order) and the line's length; the moves follow from it exactly as
// JobQueue::reorder decides them, without copying the queue for every move of every row.
struct Line {
    // Places count from 0 and hold copies of the ids, so a Line does not depend on the queue once
    // it is built.
    std::map<std::string, std::size_t> places;
    std::size_t length = 0;

    explicit Line(const std::vector<QueueTicket>& queue) {
        std::vector<const QueueTicket*> line;
        for (const QueueTicket& t : queue) {
            if (isWaiting(t) && !t.cancelled && !t.forced) line.push_back(&t);
        }
        // Tickets that compare equal keep the order they have in the queue.
        std::stable_sort(line.begin(), line.end(),
                         [](const QueueTicket* a, const QueueTicket* b) { return JobQueue::inQueueOrder(*a, *b); });
        length = line.size();
        for (std::size_t i = line.size(); i-- > 0;) places[line[i]->id] = i;  // the first of equal ids wins
    }

    // In the order of JobQueue::allMoves: first, up, down, last.
    std::array<bool, 4> moves(const std::string& id) const {
        auto found = places.find(id);
        // Forced and cancelled tickets have no place; {} gives four false values, so no move is
        // offered.
        if (found == places.end()) return {};
        // With three tickets in line, place 0 gives {false, false, true, true}, place 1 gives true
        // four times and place 2 gives {true, true, false, false}.
        const std::size_t i = found->second;
        return {i > 0, i > 0, i + 1 < length, i + 1 < length};
    }
};

Row row(const QueueTicket& t, const std::optional<SimHealth>& health, std::int64_t waiting, const Line& line,
        Date now) {
    Row r;
    r.id = t.id;
    setSymbol(r, t);
    r.name = QueueTexts::jobName(t);
    r.nameTooltip = t.label;
    setStatus(r, t, health, now);
    r.running = isRunning(t);
    r.waiting = isWaiting(t);
    // `waiting` counts forced and cancelled tickets too, while the line leaves them out. One plain
    // and one forced waiting ticket make 2, so the plain one is movable, but its line has length 1
    // and none of its four moves is enabled.
    r.movable = r.waiting && waiting >= 2;
    if (r.movable) r.moves = line.moves(t.id);
    if (r.waiting && !t.forced) r.reason = waitReasonText(t.waitReason, t.waitCount);
    return r;
}

}  // namespace

std::int64_t waitingCount(const std::vector<QueueTicket>& queue) {
    return std::count_if(queue.begin(), queue.end(), [](const QueueTicket& t) { return isWaiting(t); });
}

bool simulatorsDown(const std::optional<SimHealth>& health, Date now) { return health && health->believedDown(now); }

std::string statusText(const QueueTicket& t, Date now) {
    const std::string minutes = std::to_string(QueueTexts::minutesBetween(t.started.value_or(t.created), now));
    if (isWaiting(t)) return "ждёт " + minutes + " мин";
    const std::string running = "идёт " + minutes + " мин";
    std::optional<std::string> pause;
    if (t.remotePaused) pause = *t.remotePaused == "heat" ? "остывает" : "пауза";
    std::optional<std::string> place;
    // A runner with a lost link is not named; the text then falls back to the guest, if there is
    // one.
    if (t.runnerName && t.remoteState != RemoteState::lost) place = "на " + QueueTexts::isolated(*t.runnerName);
    else if (t.guest) place = "от " + QueueTexts::isolated(*t.guest);
    if (!place) return running;
    // A pause replaces the minutes and needs a place beside it: a job on runner X paused by "heat"
    // reads "на X · остывает", the same job unpaused "идёт 5 мин · на X".
    if (pause) return *place + " · " + *pause;
    return running + " · " + *place;
}

Row row(const QueueTicket& t, const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health,
        std::int64_t waiting, Date now) {
    // Sorts the waiting tickets anew for this one row; section() shares one Line among its rows
    // instead.
    return row(t, health, waiting, Line(queue), now);
}

Section section(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health, bool titled, bool opens,
                std::optional<int> limit, Date now) {
    Section s;
    s.opens = opens;
    if (titled) {
        s.header = opens ? "Очередь ИИ (" + std::to_string(queue.size()) + ") ›" : std::string("Очередь ИИ");
    }
    s.simulatorsDown = simulatorsDown(health, now);
    // Counted over the whole queue, so a limit that hides tickets does not change the controls of
    // the rows still shown.
    const std::int64_t waiting = waitingCount(queue);
    // A negative limit counts as 0; the clamp comes before the cast, which would turn -1 into a
    // huge size. With 5 tickets a limit of 3 gives 3 rows and "Ещё 2", a limit of 5 gives 5 rows
    // and no remainder.
    const std::size_t shown = limit ? std::min<std::size_t>(queue.size(), static_cast<std::size_t>(std::max(0, *limit)))
                                    : queue.size();
    const Line line(queue);
    for (std::size_t i = 0; i < shown; ++i) s.rows.push_back(row(queue[i], health, waiting, line, now));
    if (limit && static_cast<std::size_t>(std::max(0, *limit)) < queue.size())
        s.remainder = "Ещё " + std::to_string(queue.size() - static_cast<std::size_t>(std::max(0, *limit)));
    return s;
}

}  // namespace JobRows
