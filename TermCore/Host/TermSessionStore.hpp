#pragma once
// The folder in which the host leaves its sessions for the next host: "sessions.json"
// with one record per session, in the host's order, and "<id>.screen" with the screen
// replay of each session that has one. Every file is replaced atomically; nothing here
// reports a failure: saving does what it can, loading degrades to no sessions.

#include "TermCore/Host/SavedSession.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TermSessionStore {
    // The most of a screen replay that is kept, from a row start near its end.
    static constexpr std::size_t screenLimit = 2'097'152;

    std::filesystem::path directory;

    // "term-sessions" in the product's folder of the user's data home; it does not
    // follow the data directory's override.
    static std::filesystem::path defaultDirectory();

    // Writes `sessions` and, for each id that `screens` holds, its screen (cut to
    // screenLimit); a session without an entry keeps its screen file. Screen files of
    // sessions not in the list are removed. Ids that cannot name a file ("", ".", "..",
    // or holding "/" or NUL) get no screen file.
    void save(const std::vector<SavedSession>& sessions, const std::map<std::string, std::string>& screens) const;

    // The saved sessions in file order, each with its screen bytes (empty when it has
    // none); empty when "sessions.json" is missing or does not decode.
    std::vector<std::pair<SavedSession, std::string>> load() const;

    // Whether load() gives at least one session.
    bool hasSavedSessions() const;

    // The longest tail of `screen` of at most screenLimit bytes that begins at a row
    // start, with an attribute reset in front, so no sequence is cut in half.
    static std::string keptScreen(std::string screen);
};
