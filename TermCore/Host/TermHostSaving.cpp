/*
 * Turns sessions into saved records and hands them to the store, during normal running through
 * save() and a last time through shutdown(). commandWatch() notes what runs in the foreground of
 * each session, and the last save falls back on that note when the program has already ended. Once
 * shutdown() has set its flag, save() writes nothing more, so the final records stay.
 */
#include "TermCore/Host/TermHost.hpp"

#include "Platform/Paths.hpp"
#include "TermCore/Host/TermSession.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

namespace Term {

namespace {

// The foreground group leader's argument text and its Claude Code conversation, looked
// up over the leader's children and the leader.
struct Foreground {
    std::optional<std::string> arguments;
    std::optional<std::string> claude;
};

Foreground readForeground(pid_t group, const ProcessMap& table) {
    Foreground out;
    auto leader = table.find(group);
    if (leader != table.end() && !leader->second.arguments.empty()) out.arguments = leader->second.arguments;
    std::vector<pid_t> pids;
    for (const auto& [pid, reading] : table)
        if (reading.ppid == group) pids.push_back(pid);
    pids.push_back(group);
    out.claude = SavedSession::claudeSessionOf(pids, Paths::home());
    return out;
}

}  // namespace

// Chooses the command in this order: the program now in the foreground, the kept command, and,
// only when ending, the one commandWatch() last noted. Callers that save several sessions pass one
// `table`, which the first session in need fills and the others reuse; with null a local one
// serves.
SavedSession TermHost::savedSession(Session& s, bool ending, std::optional<ProcessMap>* table) {
    std::optional<std::string> command;
    std::optional<std::string> claude;
    if (s.foregroundIsProgram()) {
        pid_t group = s.foregroundGroup();
        std::optional<ProcessMap> own;
        if (table == nullptr) table = &own;
        if (!*table) *table = ProcessTable::read(2.0);
        Foreground fg = readForeground(group, **table);
        // The session's own command line goes before the leader's argument text, which is used
        // when no command start is known or the line is empty.
        if (s.commandStart && s.commandLine && !s.commandLine->empty()) command = s.commandLine;
        else command = fg.arguments;
        claude = fg.claude;
    }
    if (!command) command = s.keep;
    Date now = Clock::now();
    // Brings back a program that was probably taken down together with the host. It must have been
    // seen within 15 seconds, with no interrupt in that time, and have no exit code or one above
    // 127, which shells report for death by a signal. Seen 4 seconds ago with code 143 (128 +
    // SIGTERM) it is restored; with code 0 it had finished by itself and is not.
    if (ending && !command && Clock::secondsBetween(s.lastInterrupt, now) >= 15 && s.running &&
        Clock::secondsBetween(s.running->seen, now) < 15 && (!s.running->exitCode || *s.running->exitCode > 127)) {
        command = s.running->command;
        claude = s.running->claude;
    }
    SavedSession record;
    record.id = s.id;
    record.title = s.fixedTitle;
    record.cwd = SavedSession::cwdOf(s.pid()).value_or(s.cwd);
    record.cols = s.cols;
    record.rows = s.rows;
    record.command = command;
    record.claudeSession = claude;
    record.keep = s.keep;
    return record;
}

void TermHost::save(bool force) {
    Date now = Clock::now();
    // Done before the early returns, so old entries are dropped even when nothing is written.
    std::erase_if(recentlyEnded_, [&](const Ended& e) { return Clock::secondsBetween(e.at, now) > 10; });
    if (!store || shuttingDown_) return;
    std::vector<Session*> live;
    std::vector<std::string> ids;
    for (const auto& id : order_)
        if (Session* s = session(id)) {
            live.push_back(s);
            ids.push_back(id);
        }
    // Ids are compared in order, so a new, ended or moved session causes a save even when no
    // session is dirty.
    if (!force && ids == savedIds_ && std::none_of(live.begin(), live.end(), [](Session* s) { return s->dirty; }))
        return;
    std::map<std::string, std::string> screens;
    std::vector<SavedSession> records;
    std::optional<ProcessMap> table;  // read once for all sessions, when one needs it
    for (Session* s : live) {
        bool known = std::find(savedIds_.begin(), savedIds_.end(), s->id) != savedIds_.end();
        if (force || s->dirty || !known) {
            // Only changed or new sessions are replayed here, while every live session gets a
            // record below.
            screens[s->id] = s->mirror->replay(ScreenMirror::Lines{2000});
            s->dirty = false;
        }
        records.push_back(savedSession(*s, false, &table));
    }
    store->save(records, screens);
    savedIds_ = ids;
}

void TermHost::shutdown() {
    // Runs on the loop and waits for it, so the records are complete when the caller goes on.
    loop_->sync([this] {
        if (!store || shuttingDown_) return;
        shuttingDown_ = true;
        std::vector<SavedSession> records;
        std::map<std::string, std::string> screens;
        std::optional<ProcessMap> table;
        for (const auto& id : order_) {
            Session* s = session(id);
            if (s == nullptr) continue;
            records.push_back(savedSession(*s, true, &table));
            // The last save keeps up to 10,000 lines of each screen, against 2,000 in save().
            screens[id] = s->mirror->replay(ScreenMirror::Lines{10'000});
        }
        Date now = Clock::now();
        // A session whose shell ended just before the host is saved as well: one that ended 3
        // seconds ago is added, one from 12 seconds ago is not. The age is tested again because
        // save() may not have run lately, and an id that is live again keeps its live record.
        for (const auto& e : recentlyEnded_) {
            if (Clock::secondsBetween(e.at, now) >= 10) continue;
            bool listed = std::any_of(records.begin(), records.end(), [&](const SavedSession& r) { return r.id == e.session.id; });
            if (listed) continue;
            records.push_back(e.session);
            screens[e.session.id] = e.screen;
        }
        store->save(records, screens);
    });
}

void TermHost::commandWatch() {
    Date now = Clock::now();
    if (Clock::secondsBetween(lastWatch_, now) < 5) return;
    lastWatch_ = now;
    std::optional<ProcessMap> table;
    for (const auto& id : order_) {
        Session* s = session(id);
        if (s == nullptr || !s->foregroundIsProgram()) continue;
        pid_t group = s->foregroundGroup();
        std::optional<std::string> command;
        if (s->commandStart && s->commandLine && !s->commandLine->empty()) command = s->commandLine;
        // Reading the process table is put off until a session has no command line of its own;
        // after this line a missing command implies that the table is there.
        if (!table && !command) table = ProcessTable::read(2.0);
        if (!command) {
            auto leader = table->find(group);
            if (leader != table->end() && !leader->second.arguments.empty()) command = leader->second.arguments;
        }
        // Such a command is not noted, since the fallback at shutdown could otherwise bring it
        // back.
        if (!command || neverRerun(*command)) continue;
        std::optional<std::string> claude;
        if (SavedSession::isClaude(*command)) {
            if (!table) table = ProcessTable::read(2.0);
            claude = readForeground(group, *table).claude;
            // When the lookup finds no conversation, the one noted earlier is kept as long as the
            // command is the same.
            if (!claude && s->running && s->running->command == *command) claude = s->running->claude;
        }
        // Renews the time seen and clears an earlier exit code, as the program is running now.
        s->running = Session::Running{*command, claude, now, std::nullopt};
    }
}

}  // namespace Term
