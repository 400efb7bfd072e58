/*
 * Learns the login manager's state by running command-line programs and parsing what they print.
 * sessionHints() and inhibitors() follow one path: an empty program path, a non-zero status or a
 * timeout gives nothing, and otherwise the output goes to the matching parser. parseSessionHints()
 * keeps what it can use, while parseInhibitors() takes all or nothing.
 */
#include "Platform/Logind.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/TextFile.hpp"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace Logind {

namespace {

// systemd prints flags as "yes"/"no"; the other spellings it accepts are read as well.
std::optional<bool> flag(std::string_view v) {
    if (v == "yes" || v == "true" || v == "1") return true;
    if (v == "no" || v == "false" || v == "0") return false;
    // An unknown spelling stays distinct from "no".
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedNumber(std::string_view v) {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars stops at the first character that is no digit without an error, so the end is
    // checked too: "12a" gives nothing, not 12. A number too large for 64 bits sets the error.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return std::nullopt;
    return n;
}

std::optional<std::uint32_t> id32(const nlohmann::json& v) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0)) return std::nullopt;
    std::uint64_t n = v.get<std::uint64_t>();
    // Cut to 32 bits, 4294967296 would become 0, which is root's uid.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

std::optional<Inhibitor> inhibitorOf(const nlohmann::json& entry) {
    if (!entry.is_array() || entry.size() != 6) return std::nullopt;
    // The types are checked first because get<std::string>() throws on any other JSON type.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!entry[i].is_string()) return std::nullopt;
    }
    auto uid = id32(entry[4]);
    auto pid = id32(entry[5]);
    if (!uid || !pid) return std::nullopt;
    return Inhibitor{entry[0].get<std::string>(), entry[1].get<std::string>(), entry[2].get<std::string>(),
                     entry[3].get<std::string>(), *uid, *pid};
}

}  // namespace

bool Inhibitor::holds(std::string_view kind) const {
    std::string_view rest = what;
    while (true) {
        std::size_t colon = rest.find(':');
        // Whole entries are compared, so "idle" does not match inside a longer word. For
        // "sleep:idle" asked about "idle", the first pass compares "sleep", the second "idle".
        // Without a colon, substr takes all that is left.
        if (rest.substr(0, colon) == kind) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

std::vector<std::string> sessionArguments() {
    // "auto" is the caller's own session, else the user's graphical one.
    return {"--no-pager", "show-session", "auto", "--property=IdleHint", "--property=IdleSinceHint",
            "--property=LockedHint"};
}

std::vector<std::string> inhibitorArguments() {
    return {"--system", "--json=short", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
            "org.freedesktop.login1.Manager", "ListInhibitors"};
}

SessionHints parseSessionHints(std::string_view text) {
    SessionHints hints;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The newline goes with its line, so each pass shortens the text and the loop ends; a last
        // line without a newline is read as well.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = TextFile::trimmed(line.substr(0, eq));
        std::string_view value = TextFile::trimmed(line.substr(eq + 1));
        // When a key comes twice the later line wins, and an unreadable value there clears the
        // earlier one.
        if (key == "IdleHint") hints.idle = flag(value);
        else if (key == "IdleSinceHint") hints.idleSinceMicros = unsignedNumber(value);
        else if (key == "LockedHint") hints.locked = flag(value);
    }
    return hints;
}

std::optional<std::vector<Inhibitor>> parseInhibitors(std::string_view json) {
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // tested next.
    auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto type = doc.find("type");
    auto data = doc.find("data");
    // The type says an array of four strings and two unsigned numbers per entry. `data` holds the
    // call's results, so the list itself is its single element.
    if (type == doc.end() || *type != "a(ssssuu)" || data == doc.end() || !data->is_array() || data->size() != 1)
        return std::nullopt;
    const nlohmann::json& list = (*data)[0];
    if (!list.is_array()) return std::nullopt;
    std::vector<Inhibitor> found;
    for (const auto& entry : list) {
        auto inhibitor = inhibitorOf(entry);
        if (!inhibitor) return std::nullopt;
        found.push_back(std::move(*inhibitor));
    }
    // An empty list means that no lock is held, unlike nullopt, which means no usable answer.
    return found;
}

std::optional<SessionHints> sessionHints(const std::string& loginctl, double timeoutSeconds) {
    if (loginctl.empty()) return std::nullopt;
    Bounded::Result r = Bounded::run(loginctl, sessionArguments(), timeoutSeconds);
    if (r.status != 0 || r.timedOut) return std::nullopt;
    return parseSessionHints(r.output);
}

std::optional<std::vector<Inhibitor>> inhibitors(const std::string& busctl, double timeoutSeconds) {
    if (busctl.empty()) return std::nullopt;
    Bounded::Result r = Bounded::run(busctl, inhibitorArguments(), timeoutSeconds);
    if (r.status != 0 || r.timedOut) return std::nullopt;
    return parseInhibitors(r.output);
}

}  // namespace Logind
