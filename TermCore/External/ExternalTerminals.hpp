#pragma once
// The panes of the outside terminal multiplexer (tmux), seen and driven next to the
// host's own sessions: list them, read the text of one, type a line into one. Every
// operation runs the tmux client with arguments only (no shell, no format built from
// what the caller passed) and a deadline; nothing survives a call. A server that does
// not run is never started.

#include "RemoteCore/Wire/RemoteActions.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One outside pane is an ExternalSession, the record paired devices get: its id is "tmux|"
// and the pane's id ("%N"), the only handle read and send take; its name
// "session:window.pane"; its tty the pane's terminal device; busy while a command runs in
// the pane (its terminal's foreground group is not the pane's shell).

// Which tmux to ask and how.
struct TmuxClient {
    // The client program; empty when tmux is not installed.
    std::string program;
    // The server's socket ("-S"); empty for the user's default server.
    std::string socket;
    double timeoutSeconds = 15;
    std::filesystem::path procRoot = "/proc";

    // tmux as found on PATH, for the user's default server.
    static TmuxClient standard();
};

namespace ExternalTerminals {

inline constexpr std::string_view app = "tmux";

// Every pane of every session, in tmux's order; empty when tmux does not run or cannot
// be asked.
std::vector<ExternalSession> sessions(const TmuxClient& tmux);

// The visible text of the pane, without line breaks at either end; nothing for an id
// that does not name a pane of a running tmux, or when tmux fails.
std::optional<std::string> read(const TmuxClient& tmux, std::string_view id);

// Types `text` literally into the pane, then Enter; true when tmux took both.
bool send(const TmuxClient& tmux, std::string_view id, std::string_view text);

// Runs the client with `arguments` (after the options that make it a UTF-8 client of
// `tmux.socket`, whatever the caller's locale); its output, made valid UTF-8 and without
// line breaks at either end, or nothing when it could not start, failed or ran past the
// deadline.
std::optional<std::string> run(const TmuxClient& tmux, const std::vector<std::string>& arguments);

// Whether a tmux server answers (`tmux ls` succeeds).
bool running(const TmuxClient& tmux);

// The pane of an id ("%N" after "tmux|"; leading "|" are ignored); nothing for any other id.
std::optional<std::string> paneOf(std::string_view id);

// The panes of a listing written with `listingFormat`, one a line: pane id, tty, the
// pane's process, "session:window.pane". Lines that do not read are skipped; `busy` is
// read from the process's stat file under `procRoot`.
std::vector<ExternalSession> parseListing(std::string_view output, const std::filesystem::path& procRoot);
inline constexpr std::string_view listingFormat = "#{pane_id}\t#{pane_tty}\t#{pane_pid}\t#{session_name}:#{window_index}.#{pane_index}";

}  // namespace ExternalTerminals
