#pragma once
// A viewer's record of the apps it asked a paired machine to quit, and the rules that
// say how far each got and how a quit answer changes the record.

#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteStatusRows.hpp"

#include <chrono>
#include <map>
#include <string>

struct AskedQuit {
    RemoteRunningApp app;  // as listed when the owner asked
    Date at{};
    bool ignored = false;  // the machine answered that the app did not quit

    friend bool operator==(const AskedQuit&, const AskedQuit&) = default;
};

enum class QuitPhase { closing, waiting, closed };

namespace QuitBook {

// Keys are the holder's own; the book never reads them.
using Book = std::map<std::string, AskedQuit>;

// How long an asked app that still runs counts as closing.
inline constexpr std::chrono::seconds grace{10};

// closed once the app left the running list; waiting when the machine said it ignored
// the request, or `grace` has passed since the ask; closing otherwise.
QuitPhase phase(Date askedAt, bool running, bool ignored, Date now);

// Applies a quit answer to the entries of its bundle path: a success leaves them, an
// answer that the app ignored the request marks them, any other failure removes them.
// True when some entry has that bundle path.
bool apply(const RemoteResult& result, Book& book);

}  // namespace QuitBook
