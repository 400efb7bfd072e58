#include "TermCore/Host/HostExchange.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <map>
#include <mutex>
#include <set>

namespace Term::TermHostRefresh {

namespace {

// What the capture's loop and the waiting caller share.
struct Captured {
    std::mutex lock;
    std::optional<std::vector<TermSessionInfo>> list;
    std::map<std::string, std::string> screens;
    std::set<std::string> waiting;
};

}  // namespace

bool capture(const std::string& socket, const TermSessionStore& store, double timeout) {
    Captured captured;
    HostExchange exchange{"term.capture", "keeper", timeout, 0.2, {}};
    bool reached = exchange.run(socket, [&](TermConnection& connection, const TermFrame& frame, const auto& done) {
        if (frame.kind == TermFrame::Kind::control && frame.message.op == "welcome") {
            connection.send(TermFrame::control(controlMessage("list")));
        } else if (frame.kind == TermFrame::Kind::control && frame.message.op == "sessions") {
            std::vector<TermSessionInfo> sessions;
            {
                std::lock_guard hold(captured.lock);
                // Only the answer to the request counts: the host also sends the list
                // to every client when a session changes.
                if (captured.list) return;
                captured.list = frame.message.sessions.value_or(std::vector<TermSessionInfo>{});
                sessions = *captured.list;
                for (const auto& s : sessions) captured.waiting.insert(s.id);
            }
            if (sessions.empty()) done();
            for (const auto& s : sessions) connection.send(TermFrame::control(controlMessage("attach", s.id)));
        } else if (frame.kind == TermFrame::Kind::output) {
            bool wasWaiting = false;
            bool allIn = false;
            {
                std::lock_guard hold(captured.lock);
                if (captured.waiting.erase(frame.session) > 0) {
                    wasWaiting = true;
                    captured.screens[frame.session] = frame.bytes;
                    allIn = captured.waiting.empty();
                }
            }
            connection.send(TermFrame::control(controlMessage("detach", frame.session)));
            if (wasWaiting && allIn) done();
        }
    });
    std::vector<TermSessionInfo> sessions;
    std::map<std::string, std::string> screens;
    {
        std::lock_guard hold(captured.lock);
        if (!reached || !captured.list || !captured.waiting.empty()) return false;
        sessions = *captured.list;
        screens = std::move(captured.screens);
    }
    ProcessMap table = ProcessTable::read(2.0);
    std::vector<SavedSession> saved;
    saved.reserve(sessions.size());
    for (const auto& info : sessions) saved.push_back(savedSession(info, table));
    store.save(saved, screens);
    return true;
}

SavedSession savedSession(const TermSessionInfo& info, const ProcessMap& processes, const std::filesystem::path& procRoot,
                          const std::filesystem::path& home) {
    // The shell's newest child is the program in the foreground.
    const ProcessReading* child = nullptr;
    for (const auto& [pid, reading] : processes)
        if (reading.ppid == info.pid && info.pid > 0 && (child == nullptr || reading.startTicks > child->startTicks))
            child = &reading;
    SavedSession saved;
    saved.id = info.id;
    saved.cols = static_cast<int>(info.cols);
    saved.rows = static_cast<int>(info.rows);
    saved.cwd = SavedSession::cwdOf(info.pid, procRoot);
    if (!saved.cwd) saved.cwd = info.cwd;
    if (info.foreground && child != nullptr && !child->arguments.empty()) {
        saved.command = child->arguments;
        std::vector<pid_t> pids{child->pid};
        for (const auto& [pid, reading] : processes)
            if (reading.ppid == child->pid) pids.push_back(pid);
        saved.claudeSession = SavedSession::claudeSessionOf(pids, home);
    }
    return saved;
}

SavedSession savedSession(const TermSessionInfo& info, const ProcessMap& processes) {
    return savedSession(info, processes, "/proc", Paths::home());
}

}  // namespace Term::TermHostRefresh
