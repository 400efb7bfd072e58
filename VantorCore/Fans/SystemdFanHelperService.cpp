/*
 * Installs, restarts and inspects the fan helper through systemctl and pkexec, run as child
 * processes with time limits. forThisApplication fills in the paths, and the other methods work
 * from those. status first looks for the unit file itself and starts systemctl only when one may
 * exist. install and restart return nothing on success and a readable reason on failure, while
 * programCurrent compares the installed helper with the application's own copy by hash.
 */
#include "VantorCore/Fans/SystemdFanHelperService.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/Signatures.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <memory>

namespace {

// `systemctl` answers at once; the owner may take a while over the password dialog.
constexpr double systemctlLimit = 10;
constexpr double installLimit = 300;

// Text of nothing but blanks gives an empty string, which the callers treat as no output.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The file's SHA-256, or nothing when it cannot be read whole.
std::optional<std::string> sha256Of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Crypto::Sha256 hash;
    char buffer[65536];
    // The last read usually comes up short and fails, yet gcount still holds its bytes; without
    // the second condition the file's tail would be left out of the hash. A file of 70000 bytes is
    // hashed as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        hash.add(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
        if (in.eof()) break;
    }
    // Reaching the end also stops the loop, so a real read error has to be told apart here, or a
    // partial hash would be returned.
    if (in.bad()) return std::nullopt;
    return hash.digest();
}

std::filesystem::path thisProgram() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

}  // namespace

SystemdFanHelperService::Paths SystemdFanHelperService::forThisApplication() {
    Paths paths;
    paths.app = thisProgram();
    paths.helper = helperFor(paths.app);
    // The system manager's unit search path (systemd.unit(5)).
    for (const char* folder : {"/etc/systemd/system.control", "/run/systemd/system.control", "/run/systemd/transient",
                               "/run/systemd/generator.early", "/etc/systemd/system", "/etc/systemd/system.attached",
                               "/run/systemd/system", "/run/systemd/system.attached", "/run/systemd/generator",
                               "/usr/local/lib/systemd/system", "/usr/lib/systemd/system", "/lib/systemd/system",
                               "/run/systemd/generator.late"})
        paths.unitFolders.emplace_back(folder);
    return paths;
}

// For an application at /a/build/app/x this tries /a/build/app and then /a/build/helper. If
// neither holds the program, the first path is returned anyway, so the result may name a file that
// does not exist.
std::filesystem::path SystemdFanHelperService::helperFor(const std::filesystem::path& app) {
    const std::string name(FanHelperIDs::programName);
    const std::filesystem::path beside = app.parent_path() / name;
    const std::filesystem::path built = app.parent_path().parent_path() / "helper" / name;
    std::error_code error;
    for (const std::filesystem::path& candidate : {beside, built})
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    return beside;
}

std::string SystemdFanHelperService::program(const std::string& given, const char* name) const {
    // A path given in Paths wins over the search; an empty result means the program was not found,
    // and callers test for that.
    return given.empty() ? ProgramPath::find(name) : given;
}

SystemdFanHelperService::Status SystemdFanHelperService::statusOf(const std::string& output) {
    const std::string state = trimmed(output);
    if (state == "enabled") return Status::enabled;
    if (state.empty() || state == "not-found") return Status::notRegistered;
    // Any other answer, such as "disabled" or "masked", means that systemd knows the unit but it
    // is not enabled.
    return Status::requiresApproval;
}

// Tells whether asking systemctl is worthwhile. False is returned only when a listed systemctl is
// used and no unit folder shows the socket unit; with no folders, or with another systemctl whose
// search path may differ, the answer is true.
bool SystemdFanHelperService::unitFileMayExist(const std::string& systemctl) const {
    if (paths_.unitFolders.empty()) return true;
    const auto& own = paths_.systemSystemctls;
    if (std::find(own.begin(), own.end(), systemctl) == own.end()) return true;
    for (const std::filesystem::path& folder : paths_.unitFolders) {
        std::error_code error;
        // A link counts as there even when it leads nowhere (a masked unit): systemctl says.
        const std::filesystem::file_status unit = std::filesystem::symlink_status(folder / paths_.socketUnit, error);
        // An error other than a missing file, such as a folder that may not be entered, leaves the
        // question open, so systemctl is asked.
        if (std::filesystem::exists(unit) || (error && error != std::errc::no_such_file_or_directory)) return true;
    }
    return false;
}

FanHelperService::Status SystemdFanHelperService::status() {
    const std::string systemctl = program(paths_.systemctl, "systemctl");
    if (systemctl.empty()) return Status::notRegistered;
    if (!unitFileMayExist(systemctl)) return Status::notRegistered;
    Bounded::Result result = Bounded::run(systemctl, {"is-enabled", "--", paths_.socketUnit}, systemctlLimit);
    // Only the printed word counts: is-enabled exits with a nonzero status for a disabled unit,
    // which is no failure here.
    return statusOf(result.output);
}

std::optional<std::string> SystemdFanHelperService::install() {
    // The same command in a form to type by hand, added to each failure message so that the owner
    // has another way to install.
    const std::string byHand = "sudo " + paths_.helper.string() + " --install --app " + paths_.app.string();
    const std::string pkexec = program(paths_.pkexec, "pkexec");
    if (pkexec.empty()) return "pkexec is not installed. Run: " + byHand;
    Bounded::Result result =
        Bounded::run(pkexec, {paths_.helper.string(), "--install", "--app", paths_.app.string()}, installLimit);
    if (result.status == 0) return std::nullopt;
    std::string reason = trimmed(result.errors);
    if (reason.empty()) {
        // The program's own error text comes first and the status is used only when there is none.
        // pkexec exits with 126 when the password dialog is dismissed.
        reason = result.status == 126 ? "the administrator's password was not given"
                 : result.timedOut    ? "no answer to the password dialog"
                                      : "install failed with status " + std::to_string(result.status);
    }
    return reason + ". Run: " + byHand;
}

std::optional<std::string> SystemdFanHelperService::restart() {
    const std::string systemctl = program(paths_.systemctl, "systemctl");
    if (systemctl.empty()) return std::string("systemctl is not installed");
    Bounded::Result result = Bounded::run(systemctl, {"restart", "--", paths_.serviceUnit}, systemctlLimit);
    if (result.status == 0) return std::nullopt;
    std::string reason = trimmed(result.errors);
    return reason.empty() ? "systemctl restart failed with status " + std::to_string(result.status) : reason;
}

bool SystemdFanHelperService::programCurrent() {
    std::optional<std::string> installed = sha256Of(paths_.installedCopy);
    std::optional<std::string> beside = sha256Of(paths_.helper);
    // Both hashes must exist: two empty optionals would compare as equal, and two unreadable files
    // would then pass as current.
    return installed && beside && *installed == *beside;
}
