/*
 * Drives tmux by starting its client anew for every question or command and judging the answer by
 * the exit status. Listing, reading and typing first ask whether a server answers and only then
 * run the real command. Ids pass through paneOf in both directions: parseListing lists only panes
 * whose id it accepts, and read and send take their target from it before any client starts.
 */
#include "TermCore/External/ExternalTerminals.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>

namespace {

// The line breaks trimmed from both ends of an answer: LF, VT, FF, CR, NEL, LS, PS.
std::string_view withoutOuterBreaks(std::string_view text) {
    static constexpr std::string_view breaks[] = {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"};
    // A pass takes at most one break of each kind from each end, so passes repeat until one cuts
    // nothing: "a\n\r" loses "\r" in the first and "\n" in the second.
    for (bool cut = true; cut && !text.empty();) {
        cut = false;
        for (std::string_view b : breaks) {
            if (text.starts_with(b)) text.remove_prefix(b.size()), cut = true;
            if (text.ends_with(b)) text.remove_suffix(b.size()), cut = true;
        }
    }
    return text;
}

// The client's options before `arguments`. "-u" makes tmux treat this client as UTF-8
// whatever the caller's locale: a client it takes for ASCII (no LANG, LC_ALL or LC_CTYPE
// naming UTF-8, as in a fresh login shell) gets every tab and non-ASCII byte of an
// answer as "_", which leaves a listing with no fields.
std::vector<std::string> clientArguments(const TmuxClient& tmux, std::vector<std::string> arguments) {
    // Both inserts go to the front, which gives "-u", "-S", the socket, then the command: tmux
    // reads its own options only before the command's name.
    if (!tmux.socket.empty()) arguments.insert(arguments.begin(), {"-S", tmux.socket});
    arguments.insert(arguments.begin(), "-u");
    return arguments;
}

bool succeeds(const TmuxClient& tmux, const std::vector<std::string>& arguments) {
    if (tmux.program.empty()) return false;
    return Bounded::run(tmux.program, clientArguments(tmux, arguments), tmux.timeoutSeconds).status == 0;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Empty fields are kept so that positions hold: "a\t\tb" gives "a", "" and "b", and an empty
    // line gives one empty field.
    for (;;) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

}  // namespace

TmuxClient TmuxClient::standard() {
    TmuxClient tmux;
    tmux.program = ProgramPath::find("tmux");
    return tmux;
}

namespace ExternalTerminals {

std::optional<std::string> run(const TmuxClient& tmux, const std::vector<std::string>& arguments) {
    if (tmux.program.empty()) return std::nullopt;
    Bounded::Result result = Bounded::run(tmux.program, clientArguments(tmux, arguments), tmux.timeoutSeconds);
    if (result.status != 0) return std::nullopt;
    // The trimmed view may point into a temporary that ends with this statement, so the text is
    // copied out within it.
    return std::string(withoutOuterBreaks(Utf8::repaired(result.output)));
}

bool running(const TmuxClient& tmux) { return succeeds(tmux, {"ls"}); }

std::optional<std::string> paneOf(std::string_view id) {
    // For an empty id or one of "|" alone the search gives npos; the minimum cuts that to the id's
    // length, and the empty rest is refused for its missing bar. "||tmux|%3" becomes "tmux|%3" and
    // yields "%3".
    id.remove_prefix(std::min(id.find_first_not_of('|'), id.size()));
    std::size_t bar = id.find('|');
    if (bar == std::string_view::npos || id.substr(0, bar) != app) return std::nullopt;
    std::string_view pane = id.substr(bar + 1);
    if (pane.size() < 2 || pane[0] != '%' || !TextFile::wholeNumber<unsigned>(pane.substr(1))) return std::nullopt;
    return std::string(pane);
}

std::vector<ExternalSession> parseListing(std::string_view output, const std::filesystem::path& procRoot) {
    std::vector<ExternalSession> out;
    for (std::string_view line : TextFile::lines(output)) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::vector<std::string_view> f = fields(line);
        if (f.size() < 4 || !paneOf(std::string(app) + "|" + std::string(f[0]))) continue;
        ExternalSession s;
        s.id = std::string(app) + "|" + std::string(f[0]);
        s.app = app;
        s.tty = f[1];
        // A session name may hold a tab: the name is everything after the third field.
        s.name = line.substr(f[0].size() + f[1].size() + f[2].size() + 3);
        if (s.name.empty()) s.name = s.tty;
        // A shell with pid 321 waiting at its prompt is itself the foreground group; a command it
        // started in group 400 makes the pane busy. A process whose stat cannot be read leaves
        // `busy` as it was, and the pane is listed all the same.
        if (auto pid = TextFile::wholeNumber<std::int32_t>(f[2]); pid && *pid > 0) {
            if (auto stat = ProcFs::stat(procRoot, *pid, false)) s.busy = stat->tpgid > 0 && stat->tpgid != *pid;
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ExternalSession> sessions(const TmuxClient& tmux) {
    if (!running(tmux)) return {};
    std::optional<std::string> listing = run(tmux, {"list-panes", "-a", "-F", std::string(listingFormat)});
    if (!listing) return {};
    return parseListing(*listing, tmux.procRoot);
}

std::optional<std::string> read(const TmuxClient& tmux, std::string_view id) {
    std::optional<std::string> pane = paneOf(id);
    if (!pane || !running(tmux)) return std::nullopt;
    return run(tmux, {"capture-pane", "-p", "-t", *pane});
}

bool send(const TmuxClient& tmux, std::string_view id, std::string_view text) {
    std::optional<std::string> pane = paneOf(id);
    // Up to three client runs follow one another, each with the full deadline, so one call can
    // last three times `timeoutSeconds`.
    if (!pane || !running(tmux)) return false;
    // "-l" types the text as characters, so the text "Enter" is a word and no key press, and "--"
    // lets a text begin with "-". The key itself therefore needs a second run; if only that one
    // fails, the text already stands in the pane although the answer is false.
    return succeeds(tmux, {"send-keys", "-t", *pane, "-l", "--", std::string(text)}) &&
           succeeds(tmux, {"send-keys", "-t", *pane, "Enter"});
}

}  // namespace ExternalTerminals
