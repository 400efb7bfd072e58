#pragma once
// The shared job queue: a set of files in the data directory that every process reads
// and changes by itself.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace JobQueue {

namespace fs = std::filesystem;

// A waiting ticket not seen for more than this many seconds counts as gone.
inline constexpr double abandoned = 600.0;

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

// The path of queue.json in a data directory.
fs::path queueURL(const fs::path& dataDirectory);

// The live tickets of queue.json in the data directory, in queue order, read without
// the queue lock: a ticket whose holder has ended is dropped, so is a waiting ticket
// not seen for over `abandoned` seconds and a running one past its lease. A missing or
// undecodable file gives no tickets. The file is not written.
std::vector<QueueTicket> current(Date now);
std::vector<QueueTicket> current(Date now, const fs::path& dataDirectory);

// The process exists: pid above 0, and signal 0 to it succeeds or is refused only for
// lack of permission.
bool processAlive(std::int32_t pid);

}  // namespace JobQueue
