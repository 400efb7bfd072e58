#pragma once
// The shared job queue: a set of files in the data directory that every process reads
// and changes by itself. This header holds the files, the readers, the liveness rule,
// the queue order and the one locked change through which the ticket list is changed.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct Assessment;

// A change of the queue that could not be made: the lock could not be taken, or a
// change whose caller must know it was kept could not be written.
class QueueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace JobQueue {

namespace fs = std::filesystem;

// Seconds between two starts on this machine.
inline constexpr double spacing = 20.0;
// A job started less than this long ago whose load has not shown holds further starts.
inline constexpr double settling = 90.0;
// A job started less than this long ago still reserves cores and memory.
inline constexpr double reservation = 180.0;
// The first waiting ticket is let through after waiting this long when nothing runs here.
inline constexpr double patience = 600.0;
// A waiting ticket not seen for more than this many seconds counts as gone.
inline constexpr double abandoned = 600.0;
// The most grapheme clusters a ticket's label keeps; joining cuts longer ones.
inline constexpr std::size_t labelLength = 120;
// The label under which the agent hook holds a simulator turn; never handed to another job.
inline constexpr std::string_view simulatorTurnLabel = "Simulator (Claude)";

// The owner's move of a ticket within the queue order.
enum class Move {
    first,  // "first"
    up,     // "up"
    down,   // "down"
    last,   // "last"
};
inline constexpr std::array<Move, 4> allMoves{Move::first, Move::up, Move::down, Move::last};

std::string_view rawValue(Move move);
// Exactly the four raw values; anything else is absent.
std::optional<Move> moveFrom(std::string_view raw);

// The files of the queue in a data directory.
fs::path queueURL(const fs::path& dataDirectory);
fs::path lockURL(const fs::path& dataDirectory);
fs::path runnersURL(const fs::path& dataDirectory);
fs::path runnersURL();
fs::path historyURL(const fs::path& dataDirectory);      // the last two days, at most 100
fs::path weekHistoryURL(const fs::path& dataDirectory);  // the last seven days, at most 1000

// The tickets of a queue.json text, ticket by ticket: a ticket that does not decode is
// left out and the others are kept. Absent when the text is not a JSON array.
std::optional<std::vector<QueueTicket>> decodeTickets(std::string_view text);

// queue.json as stored, in file order, read without the lock; empty when it is missing
// or unreadable, and without the tickets that do not decode.
std::vector<QueueTicket> load();
std::vector<QueueTicket> load(const fs::path& dataDirectory);

// The process exists: pid above 0, and signal 0 to it succeeds or is refused only for
// lack of permission.
bool processAlive(std::int32_t pid);

// The ticket's holder still lives: its process is alive and, when the ticket recorded
// the holder's start ticks, it is still the process that started then.
bool holderAlive(const QueueTicket& ticket);

// The liveness rule with `alive` deciding whether a holder lives: a waiting ticket seen
// at most `abandoned` seconds ago, a running one whose lease (if any) has not passed.
bool isLive(const QueueTicket& ticket, Date now, const std::function<bool(const QueueTicket&)>& alive);

// When a lease of `lease` seconds taken at `now` runs out; absent for a lease that is
// not a number. Ends past what the queue files can hold are held at their last date.
std::optional<Date> leaseEnd(Date now, double lease);

// The live tickets of `tickets` with `alive` as the process test, in input order.
std::vector<QueueTicket> prune(const std::vector<QueueTicket>& tickets, Date now,
                               const std::function<bool(std::int32_t)>& alive);

// The live tickets of queue.json in queue order; the file is not written.
std::vector<QueueTicket> current(Date now);
std::vector<QueueTicket> current(Date now, const fs::path& dataDirectory);

// The tickets to display: cancelled ones left out, a forced waiting ticket shown as
// running since `now`, in queue order. Liveness is not tested.
std::vector<QueueTicket> shown(const std::vector<QueueTicket>& tickets, Date now);

// True when `a` comes before `b`: running before waiting; then the smaller key (a
// running ticket's `created`, a waiting ticket's `order()`); then the smaller id.
bool inQueueOrder(const QueueTicket& a, const QueueTicket& b);

// The assessment names a limit no job may be let through past: critical memory
// pressure, a disk almost full, a saturated CPU, or a critical or serious thermal state.
bool hardLimit(const Assessment& assessment);

// The runner offers as stored, fresh or not; empty when missing or undecodable.
std::vector<RunnerOffer> loadRunners(Date now);
std::vector<RunnerOffer> loadRunners(Date now, const fs::path& dataDirectory);
// Replaces runners.json with `offers`; failures are dropped. Takes no lock.
void saveRunners(const std::vector<RunnerOffer>& offers);
void saveRunners(const std::vector<RunnerOffer>& offers, const fs::path& dataDirectory);

// The finished jobs of the last seven days before `now`, newest first.
std::vector<QueueRecord> history(Date now);
std::vector<QueueRecord> history(Date now, const fs::path& dataDirectory);

// Adds records to the history. Inside a change of the queue they are written with it,
// still under the lock; outside one the queue lock is taken for the write.
void appendHistory(std::vector<QueueRecord> records, Date now);

// One locked read-modify-write of queue.json in the data directory, the way every
// change of the ticket list is made. The change receives the list and may change it;
// the list is written back afterwards, also when nothing changed. A change made from
// inside another change on the same thread works on that change's list and is written
// with it, so it cannot wait on its own lock. Throws QueueError when the lock cannot be
// taken; the queue is never written without it.
void change(const std::function<void(std::vector<QueueTicket>&)>& body);
// As `change`, and answers whether the list was written (or will be, when nested).
bool changeKept(const std::function<void(std::vector<QueueTicket>&)>& body);

// The data directory the queue operations work on.
fs::path directory();

// `change`, answering the change's own result. A failed write is not reported.
template <class Body> auto update(Body&& body) -> std::invoke_result_t<Body&, std::vector<QueueTicket>&> {
    using Result = std::invoke_result_t<Body&, std::vector<QueueTicket>&>;
    if constexpr (std::is_void_v<Result>) {
        change(body);
    } else {
        std::optional<Result> result;
        change([&](std::vector<QueueTicket>& tickets) { result.emplace(body(tickets)); });
        return std::move(*result);
    }
}

}  // namespace JobQueue
