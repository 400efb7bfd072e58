#include "TermCore/Runners/GuestLaunch.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/JobShell.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace GuestLaunch {

namespace {

// What a guest never gets of the owner's session: keys, desktop and bus.
constexpr std::array<std::string_view, 7> withheld{"SSH_AUTH_SOCK",   "SSH_AGENT_PID",   "GPG_AGENT_INFO",
                                                   "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                                                   "XAUTHORITY"};

// Names are matched without case, piece by piece between underscores: a whole piece that
// names a credential, or one that holds TOKEN, SECRET, PASSWORD or PASSWD anywhere
// (npm_config__authToken). The shell's own PWD is the working folder, not a password.
bool isSecretName(std::string_view name) {
    if (name == "PWD") return false;
    static constexpr std::array<std::string_view, 21> wholePieces{
        "KEY",    "APIKEY",     "PASS",       "PASSWD", "PASSWORD", "PWD",     "PASSPHRASE",
        "SECRET", "TOKEN",      "AUTH",       "AUTHORIZATION",      "BEARER",  "COOKIE",
        "CREDENTIAL",           "CREDENTIALS", "PAT",   "JWT",      "DSN",     "WEBHOOK",
        "PRIVATE", "SIGNING"};
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t cut = std::min(name.find('_', start), name.size());
        std::string piece(name.substr(start, cut - start));
        for (char& c : piece) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(wholePieces.begin(), wholePieces.end(), piece) != wholePieces.end()) return true;
        for (std::string_view word : {"TOKEN", "SECRET", "PASSWORD", "PASSWD"})
            if (piece.find(word) != std::string::npos) return true;
        start = cut + 1;
    }
    return false;
}

// A value that holds a URL with a user part ("scheme://user:password@host", "scheme://key@host"):
// the user of such a URL is as often a key as a name.
bool holdsURLUser(std::string_view value) {
    auto schemeCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    };
    for (std::size_t at = value.find("://"); at != std::string_view::npos; at = value.find("://", at + 3)) {
        if (at == 0 || !schemeCharacter(value[at - 1])) continue;
        const std::string_view rest = value.substr(at + 3);
        const std::string_view authority = rest.substr(0, rest.find_first_of("/?# \t\r\n"));
        if (authority.find('@') != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

std::int64_t limitOf(std::int64_t limitSeconds) {
    return limitSeconds >= 1 ? std::min(limitSeconds, longestLimit) : 7200;
}

Command underRun(const Launch& launch, const std::string& tavvan) {
    const std::int64_t limit = limitOf(launch.limitSeconds);
    std::string label = Text::clipped(launch.hostName + ": " + launch.label, 120, "");
    return {tavvan, {"run", "--label", label, "--limit", std::to_string(limit) + "s", "--", JobShell::path(), "-lc", launch.command}};
}

bool isGuestCommand(const std::vector<std::string>& arguments, const std::string& host) {
    if (arguments.size() < 4 || std::filesystem::path(arguments[0]).filename() != "tavvan") return false;
    return arguments[1] == "run" && arguments[2] == "--label" && arguments[3].starts_with(host + ": ");
}

std::vector<std::string> environment(const std::vector<std::string>& own, const std::string& hostName) {
    std::vector<std::string> out;
    for (const std::string& entry : own) {
        const std::size_t equals = std::min(entry.find('='), entry.size());
        std::string_view name = std::string_view(entry).substr(0, equals);
        bool dropped = name == "TAVVAN_TURN" || name == "TAVVAN_THREADS" || name == "TAVVAN_GUEST" ||
                       name == "TAVVAN_GUEST_JOB" || isSecretName(name) ||
                       holdsURLUser(std::string_view(entry).substr(std::min(equals + 1, entry.size())));
        for (std::string_view w : withheld) dropped = dropped || name == w;
        if (!dropped) out.push_back(entry);
    }
    out.push_back("TAVVAN_THREADS=4");
    // An empty mark reads as no guest at all, so a device paired without a name is "?".
    out.push_back("TAVVAN_GUEST=" + (hostName.empty() ? std::string("?") : hostName));
    return out;
}

std::string mark(const std::string& unit) { return "TAVVAN_GUEST_JOB=" + unit; }

std::vector<std::int32_t> marked(const std::string& prefix, const std::filesystem::path& procRoot) {
    std::vector<std::int32_t> found;
    const std::uint32_t me = ::getuid();
    for (std::int32_t pid : ProcessTable::allPids(procRoot)) {
        if (pid == ::getpid()) continue;
        std::optional<ProcessReading> reading = ProcessTable::basic(pid, procRoot);
        if (!reading || reading->uid != me) continue;
        std::optional<std::string> block = Files::read(procRoot / std::to_string(pid) / "environ");
        if (!block) continue;
        std::string_view rest = *block;
        while (!rest.empty()) {
            std::string_view entry = rest.substr(0, rest.find('\0'));
            if (entry.starts_with(prefix)) {
                found.push_back(pid);
                break;
            }
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        }
    }
    return found;
}

std::string unitName(const std::string& hostTag, const std::string& jobID) { return "tavrin-guest-" + hostTag + "-" + jobID; }

Command inScope(const Command& command, const std::string& systemdRun, const std::string& unit, std::int64_t ceilingMB) {
    Command out{systemdRun, {"--user", "--scope", "--quiet", "--collect", "--unit=" + unit}};
    if (ceilingMB >= 1) {
        for (std::string p : {"MemoryMax=" + std::to_string(ceilingMB) + "M", std::string("MemorySwapMax=0")}) {
            out.arguments.push_back("-p");
            out.arguments.push_back(p);
        }
    }
    for (const char* p : {"TasksMax=4096", "CPUWeight=1"}) {
        out.arguments.push_back("-p");
        out.arguments.push_back(p);
    }
    out.arguments.push_back("--");
    out.arguments.push_back(command.executable);
    out.arguments.insert(out.arguments.end(), command.arguments.begin(), command.arguments.end());
    return out;
}

std::string scopeRunner() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(runtime) / "systemd" / "private", error)) return {};
    return ProgramPath::find("systemd-run");
}

std::optional<ScopeMemory> scopeMemory(const Cgroups::Roots& roots, const std::string& cgroup) {
    auto number = [](const std::string& text, std::string_view key) -> std::optional<std::uint64_t> {
        std::istringstream lines(text);
        std::string name;
        std::uint64_t value = 0;
        while (lines >> name >> value)
            if (name == key) return value;
        return std::nullopt;
    };
    try {
        std::optional<std::string> stat = Cgroups::read(roots.cgroup, cgroup, "memory.stat");
        std::optional<std::string> events = Cgroups::read(roots.cgroup, cgroup, "memory.events");
        if (!stat || !events) return std::nullopt;
        return ScopeMemory{number(*stat, "anon").value_or(0), number(*events, "oom_kill").value_or(0)};
    } catch (const Cgroups::CgroupError&) {
        return std::nullopt;
    }
}

bool killUnit(const std::string& unit) {
    std::string systemctl = ProgramPath::find("systemctl");
    if (systemctl.empty()) return false;
    Bounded::Result r =
        Bounded::run(systemctl, {"--user", "kill", "--kill-whom=all", "--signal=SIGKILL", unit}, 10, {});
    return r.status == 0 && !r.timedOut;
}

void killUnits(const std::string& prefix) {
    std::string systemctl = ProgramPath::find("systemctl");
    if (systemctl.empty()) return;
    Bounded::Result r = Bounded::run(
        systemctl, {"--user", "list-units", "--plain", "--no-legend", "--all", prefix + "*"}, 10, {});
    if (r.status != 0 || r.timedOut) return;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::string unit = line.substr(0, line.find(' '));
        if (unit.starts_with(prefix)) killUnit(unit);
    }
}

}  // namespace GuestLaunch
