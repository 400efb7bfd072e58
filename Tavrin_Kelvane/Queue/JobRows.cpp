#include "Tavrin_Kelvane/Queue/JobRows.hpp"

#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"
#include "Tavrin_Kelvane/Queue/WaitReasonText.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <algorithm>

namespace JobRows {

namespace {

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
    if (t.runnerName && t.remoteState != RemoteState::lost) place = "на " + QueueTexts::isolated(*t.runnerName);
    else if (t.guest) place = "от " + QueueTexts::isolated(*t.guest);
    if (!place) return running;
    if (pause) return *place + " · " + *pause;
    return running + " · " + *place;
}

Row row(const QueueTicket& t, const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health,
        std::int64_t waiting, Date now) {
    Row r;
    r.id = t.id;
    setSymbol(r, t);
    r.name = QueueTexts::jobName(t);
    r.nameTooltip = t.label;
    setStatus(r, t, health, now);
    r.running = isRunning(t);
    r.waiting = isWaiting(t);
    r.movable = r.waiting && waiting >= 2;
    if (r.movable) {
        for (std::size_t i = 0; i < JobQueue::allMoves.size(); ++i)
            r.moves[i] = JobQueue::canMove(queue, t.id, JobQueue::allMoves[i]);
    }
    if (r.waiting && !t.forced) r.reason = waitReasonText(t.waitReason, t.waitCount);
    return r;
}

Section section(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health, bool titled, bool opens,
                std::optional<int> limit, Date now) {
    Section s;
    s.opens = opens;
    if (titled) {
        s.header = opens ? "Очередь ИИ (" + std::to_string(queue.size()) + ") ›" : std::string("Очередь ИИ");
    }
    s.simulatorsDown = simulatorsDown(health, now);
    const std::int64_t waiting = waitingCount(queue);
    const std::size_t shown = limit ? std::min<std::size_t>(queue.size(), static_cast<std::size_t>(std::max(0, *limit)))
                                    : queue.size();
    for (std::size_t i = 0; i < shown; ++i) s.rows.push_back(row(queue[i], queue, health, waiting, now));
    if (limit && static_cast<std::size_t>(std::max(0, *limit)) < queue.size())
        s.remainder = "Ещё " + std::to_string(queue.size() - static_cast<std::size_t>(std::max(0, *limit)));
    return s;
}

}  // namespace JobRows
