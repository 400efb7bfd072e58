/*
 * Finds the newest transcript for a session's folder and adds its id and title to the session.
 * withTranscript answers from the stored result when the session's key has been seen, else it
 * calls lookUp, which picks a file by time and has title() choose the wording. The store is never
 * emptied, so a conversation started later does not change an earlier answer.
 */
#include "tavvan/NetTrailTitles.hpp"

#include "SessionCore/Live/LiveSessions.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t promptLength = 60;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The prompt's words joined by single spaces, its first 60 user-perceived characters.
std::string promptLine(const std::string& prompt) {
    std::string joined;
    for (std::size_t at = 0; at < prompt.size();) {
        while (at < prompt.size() && blank(prompt[at])) ++at;
        std::size_t end = at;
        while (end < prompt.size() && !blank(prompt[end])) ++end;
        if (end > at) {
            if (!joined.empty()) joined += ' ';
            joined.append(prompt, at, end - at);
        }
        at = end;
    }
    std::string line;
    std::size_t count = 0;
    for (std::string_view cluster : Text::clusters(joined)) {
        // The 61st cluster stops the loop; counting clusters rather than bytes keeps an accented
        // letter or an emoji whole.
        if (count++ == promptLength) break;
        line += cluster;
    }
    return line;
}

std::string title(const LiveSessions::Parsed& record) {
    if (record.title) {
        std::size_t first = 0, last = record.title->size();
        while (first < last && blank((*record.title)[first])) ++first;
        while (last > first && blank((*record.title)[last - 1])) --last;
        // The blanks are skipped only to see whether anything is left: "  " falls through to the
        // prompt, while " a " is returned as stored.
        if (last > first) return *record.title;
    }
    if (record.prompt) {
        std::string line = promptLine(*record.prompt);
        if (!line.empty()) return line;
    }
    return "Claude Code";
}

}  // namespace

NetTrailTitles::NetTrailTitles(std::optional<fs::path> home) {
    // With no home or an empty one root_ stays unset; an empty path would otherwise give a folder
    // relative to the working directory.
    if (home && !home->empty()) root_ = *home / ".claude" / "projects";
}

NetTrailSession NetTrailTitles::withTranscript(NetTrailSession session) {
    if (session.agent != "claude" || !session.folder) return session;
    const std::string key = session.key();
    auto found = found_.find(key);
    if (found == found_.end()) found = found_.emplace(key, lookUp(*session.folder)).first;
    session.transcript = found->second.first;
    session.title = found->second.second;
    return session;
}

NetTrailTitles::Found NetTrailTitles::lookUp(const std::string& folder) const {
    if (!root_) return {};
    std::error_code error;
    fs::directory_iterator listing(*root_ / LiveSessions::projectFolderName(folder), error);
    if (error) return {};
    std::optional<fs::path> newest;
    fs::file_time_type newestTime = fs::file_time_type::min();
    for (const fs::directory_entry& entry : listing) {
        if (entry.path().extension() != ".jsonl") continue;
        std::error_code timeError;
        fs::file_time_type time = entry.last_write_time(timeError);
        if (timeError) time = fs::file_time_type::min();
        // The first transcript is taken even when its time cannot be read. A later one must be
        // strictly newer, so a file given the minimum time gives way to one with a real time.
        if (!newest || time > newestTime) {
            newest = entry.path();
            newestTime = time;
        }
    }
    if (!newest) return {};
    // Only the picked conversation is read; lines the reader finds too long are skipped.
    LiveSessions::Parsed record;
    LiveSessions::readNew(*newest, record);
    return {newest->stem().string(), title(record)};
}
