#include "TermCore/Host/TermHost.hpp"

#include "TermCore/Host/HostBanners.hpp"
#include "TermCore/Host/SessionTitle.hpp"
#include "TermCore/Host/TermSession.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <cmath>
#include <filesystem>

namespace Term {

namespace {

std::chrono::milliseconds millis(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::llround(std::max(0.0, seconds) * 1000)));
}

}  // namespace

void TermHost::keepRequest(Client& client, Session& s, std::optional<bool> keep) {
    if (keep.value_or(false)) {
        std::optional<std::string> command;
        if (s.commandStart && s.commandLine && !s.commandLine->empty()) command = s.commandLine;
        if (!command && s.foregroundIsProgram()) {
            ProcessMap table = ProcessTable::read(2.0);
            auto leader = table.find(s.foregroundGroup());
            if (leader != table.end() && !leader->second.arguments.empty()) command = leader->second.arguments;
        }
        if (!command) command = s.lastCommand;
        if (!command) {
            TermMessage error;
            error.op = "error";
            error.session = s.id;
            error.error = "nothing to keep: run the command first";
            client.connection->send(TermFrame::control(error));
            return;
        }
        s.keep = command;
        s.keepDelay = keepFirstDelay;
        s.keptRunning = s.foregroundIsProgram();
        s.keptStart = Clock::now();
        if (!s.keptRunning) scheduleRestart(s, 0);
    } else {
        s.keep.reset();
        s.restartAt.reset();
    }
    s.dirty = true;
    broadcastSessions();
}

std::string TermHost::keptCommandEnded(Session& s, std::optional<std::int32_t> exitCode) {
    if (!s.keep) return {};
    s.keptRunning = false;
    Date now = Clock::now();
    AppLanguage language = Language::current();
    if (Clock::secondsBetween(s.lastInterrupt, now) < 5) {
        std::string text = HostBanners::stopped(language, *s.keep);
        s.keep.reset();
        s.restartAt.reset();
        loop_->post([this] { broadcastSessions(); });
        return HostBanners::framed(text);
    }
    double run = Clock::secondsBetween(s.keptStart, now);
    if (run >= keepHealthyRun) s.keepDelay = keepFirstDelay;
    double delay = s.keepDelay;
    if (run < keepHealthyRun) s.keepDelay = std::min(keepMaxDelay, 2 * delay);
    std::string text = HostBanners::restart(language, *s.keep, exitCode, std::lround(delay));
    scheduleRestart(s, delay);
    return HostBanners::framed(text);
}

void TermHost::scheduleRestart(Session& s, double delay) {
    Date due = Clock::now() + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(delay));
    s.restartAt = due;
    Session* target = &s;
    std::string id = s.id;
    loop_->after(millis(delay), [this, target, id, due] {
        Session* live = session(id);
        if (live != target || !live->keep || live->restartAt != due) return;
        live->restartAt.reset();
        if (!live->commandStart && !live->foregroundIsProgram() && !live->pendingCommand &&
            Clock::secondsBetween(live->lastInput, Clock::now()) >= keepQuietInput) {
            live->hostTyped = true;
            live->keptRunning = true;
            live->keptStart = Clock::now();
            live->write(*live->keep + "\r");
        } else {
            scheduleRestart(*live, 5);
        }
    });
}

void TermHost::keptCommandWatch() {
    for (const auto& id : order_) {
        Session* s = session(id);
        if (s == nullptr || !s->keep || s->usesMarks || !s->keptRunning || s->restartAt || s->pendingCommand) continue;
        if (s->foregroundIsProgram()) continue;
        if (Clock::secondsBetween(s->keptStart, Clock::now()) <= 1) continue;
        std::string banner = keptCommandEnded(*s, std::nullopt);
        s->mirror->feed(banner);
        s->dirty = true;
        sendOutput(id, banner);
    }
}

void TermHost::restore() {
    AppLanguage language = Language::current();
    for (auto& [record, screen] : store->load()) {
        if (session(record.id) != nullptr) continue;
        std::optional<std::string> command = record.resumeCommand();
        // Modes the old program left on would stay on in the fresh shell: reset them
        // before the saved screen and again after it (never the scrolling region, whose
        // reset would move the cursor home).
        std::string initial = "\x1b[0m\x1b[r\x1b[?1049l\x1b[?7h\x1b[?25h\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
        initial += screen;
        if (screen.find("\x1b[?1049h") != std::string::npos) initial += "\x1b[?1049l";
        initial += "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1l\x1b[?2004l";
        initial += "\r\n\x1b[2m" + HostBanners::restored(language, command) + " ──\x1b[0m\r\n";
        std::optional<std::string> cwd;
        std::error_code ec;
        if (record.cwd && std::filesystem::is_directory(*record.cwd, ec)) cwd = record.cwd;
        Session* s = nullptr;
        try {
            s = makeSession(record.id, cwd, std::nullopt, record.cols, record.rows, initial);
        } catch (const TermHostError&) {
            continue;  // this record's shell cannot start; the others still can
        }
        if (record.title) s->fixedTitle = cutSessionTitle(*record.title);
        s->keep = record.keep;
        s->keepDelay = keepFirstDelay;
        if (command) {
            s->startCommand = command;
            s->pendingCommand = command;
            if (record.keep) s->hostTyped = true;
            std::string id = s->id;
            loop_->after(std::chrono::seconds(3), [this, id, s] {
                if (session(id) == s) s->typePending();
            });
        }
    }
    save(true);
}

}  // namespace Term
