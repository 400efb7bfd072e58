#pragma once
// What the job list shows, worked out from the tickets before any widget is made: the
// header, one row per shown ticket with its symbol, name, status, controls and reason,
// and the remainder line. Two equal models draw the same list.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace JobRows {

// The tooltip of the header button and of the remainder link.
inline constexpr std::string_view openTooltip = "Все ridero RE: идут, ждут и завершённые";

struct Row {
    enum class Status {
        silent,              // "молчит N мин", orange
        waitsForSimulators,  // "ждёт симуляторы"
        text,                // the status text, secondary
    };

    std::string id;
    std::string_view symbol;
    Tint symbolTint = Tint::secondary;
    std::string name;
    std::string nameTooltip;  // the full label
    Status status = Status::text;
    std::string statusText;
    std::string statusTooltip;  // empty: none
    bool lostLink = false;      // "нет связи" after the status
    bool running = false;       // a stop button
    bool waiting = false;       // run-now and remove buttons
    bool movable = false;       // a move menu
    std::array<bool, 4> moves{};  // which moves of JobQueue::allMoves would change the order
    std::optional<std::string> reason;

    bool operator==(const Row&) const = default;
};

struct Section {
    // The header: a button "Очередь ИИ (N) ›" when the section opens the queue, the plain
    // title otherwise; none without a title.
    std::optional<std::string> header;
    bool opens = false;  // the header and the remainder line are buttons that open the queue
    bool simulatorsDown = false;  // the simulator-service line shows
    std::vector<Row> rows;
    std::optional<std::string> remainder;  // "Ещё N"

    bool operator==(const Section&) const = default;
};

// The tickets waiting, all of them (not only those shown).
std::int64_t waitingCount(const std::vector<QueueTicket>& queue);

// The service is judged down: not responding, checked less than 600 s before `now`.
bool simulatorsDown(const std::optional<SimHealth>& health, Date now);

// "ждёт N мин", or for a running job the running minutes with the pause word and the
// machine it runs on or for.
std::string statusText(const QueueTicket& ticket, Date now);

Row row(const QueueTicket& ticket, const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health,
        std::int64_t waiting, Date now);

Section section(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health, bool titled, bool opens,
                std::optional<int> limit, Date now);

}  // namespace JobRows
