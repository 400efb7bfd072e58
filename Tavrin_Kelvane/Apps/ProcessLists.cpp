/*
 * Turns one snapshot's apps and processes into short lists and finished texts. heavyPrograms
 * leaves out this program, filters, sorts and cuts the list; the figure functions then format a
 * row for an AppSort, so callers pass both the same sort to keep order and figure in step. The
 * chosen sort lives in the shared settings, which are opened anew at each read or write. Apart
 * from those settings and the OwnProgram built once, the functions keep no state and work on their
 * arguments alone.
 */
#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr std::string_view appSortKey = "appSort";
// Both marks are string_views, so they are wrapped in std::string before being joined or returned.
// The ellipsis stands only for a private memory size that is absent.
constexpr std::string_view unknown = "—";
constexpr std::string_view pending = "…";
constexpr std::size_t longCPULimit = 4;
constexpr std::size_t runningAILimit = 6;
constexpr double aiCPUAtLeast = 1.0;
constexpr std::uint64_t aiMemoryAtLeast = 100'000'000;

// A percent as a whole number with "%", "—%" when it is none.
std::string percent(double value) {
    if (!std::isfinite(value)) return std::string(unknown) + "%";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%%", value);
    return text;
}

std::string megabytes(std::int64_t mb) {
    // The sign is tested before the cast: -1 turned into an unsigned 64-bit number would become a
    // huge size.
    if (mb < 0) return std::string(unknown);
    return formatMegabytesOrGigabytes(static_cast<std::uint64_t>(mb) * static_cast<std::uint64_t>(UnitWords::bytesPerMegabyte));
}

}  // namespace

// Built on the first call and shared from then on; the language makes that first construction
// happen once even when threads race for it.
const OwnProgram& OwnProgram::current() {
    static const OwnProgram own = [] {
        OwnProgram p;
        p.bundleID = "tavrin-kelvane";
        p.pid = static_cast<std::int32_t>(::getpid());
        std::error_code error;
        // The link names the executable actually running, whatever path it was started by. If it
        // can't be read, or no app is found for it, `root` stays empty and the id and pid still
        // identify this program.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            if (std::optional<AppRoots::App> app = AppRoots::shared().current()->appFor(exe.string(), p.pid)) p.root = app->root;
        }
        return p;
    }();
    return own;
}

bool OwnProgram::holds(const AppGroup& app) const {
    // One match of the three is enough. The tests before each && keep an absent id, a pid still at
    // 0 and an absent root from matching any group.
    return (app.bundleID && *app.bundleID == bundleID) || (pid > 0 && app.mainPid == pid) || (root && app.bundlePath == *root);
}

std::vector<AppGroup> heavyPrograms(const std::vector<AppGroup>& apps, const HeavyProgramsLayout& layout, AppSort sort,
                                    const OwnProgram& own) {
    std::vector<AppGroup> kept;
    for (const AppGroup& app : apps) {
        if (own.holds(app)) continue;
        if (layout.userAppsOnly && app.category != ProcessCategory::userApp) continue;
        kept.push_back(app);
    }
    // Sorting comes before the cut, so the limit keeps the leading rows of the chosen order. With
    // loadPageLayout the caller's sort is ignored and impact decides which three stay.
    kept = sorted(layout.showSort ? sort : AppSort::impact, std::move(kept));
    // A negative limit counts as 0 and gives an empty list; the clamp must come before the cast to
    // an unsigned size.
    if (kept.size() > static_cast<std::size_t>(std::max(0, layout.limit))) kept.resize(static_cast<std::size_t>(std::max(0, layout.limit)));
    return kept;
}

std::string appSortTitle(AppSort sort) {
    switch (sort) {
        case AppSort::impact: return "Нагрузка";
        case AppSort::cpu: return "Процессор";
        case AppSort::memory: return "Память";
        case AppSort::real: return "Реальная память";
        case AppSort::privateMemory: return "Собственная память";
        case AppSort::disk: return "Диск";
        case AppSort::name: return "Имя";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new sort lacks a title.
    return "Нагрузка";
}

AppSort storedAppSort() {
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    if (!defaults) return AppSort::impact;
    const std::optional<std::string> raw = defaults->text(appSortKey);
    // A text that appSortFrom doesn't recognise ends in the same fallback as an absent one.
    return raw ? appSortFrom(*raw).value_or(AppSort::impact) : AppSort::impact;
}

bool storeAppSort(AppSort sort) {
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    // Settings that can't be opened and a write that throws DefaultsError both give false; other
    // exceptions pass through to the caller.
    if (!defaults) return false;
    try {
        defaults->set(appSortKey, std::string(rawValue(sort)));
        return true;
    } catch (const DefaultsError&) {
        return false;
    }
}

std::string appSortFigure(const AppGroup& app, AppSort sort) {
    switch (sort) {
        case AppSort::disk: return app.diskPerSec ? formatByteRate(*app.diskPerSec) : std::string(unknown);
        case AppSort::privateMemory:
            return app.privateBytes ? formatMegabytesOrGigabytes(*app.privateBytes) : std::string(pending);
        case AppSort::real: return app.realBytes ? formatMegabytesOrGigabytes(*app.realBytes) : std::string(unknown);
        case AppSort::impact:
        case AppSort::cpu:
        case AppSort::memory:
        case AppSort::name: break;
    }
    // Impact, CPU, memory and name share the footprint, as heavyProgramFigures already puts the
    // CPU percent in front.
    return formatMegabytesOrGigabytes(app.memoryBytes);
}

std::string heavyProgramFigures(const AppGroup& app, AppSort sort) {
    return percent(app.cpuPercent) + "  " + appSortFigure(app, sort);
}

std::string quitButtonTitle(const AppGroup& app) {
    return QuitPlan::forBundle(app.bundlePath) == QuitPlan::shutDownSimulators ? "Выключить симуляторы" : "Закрыть";
}

std::string remoteAppFigure(const RemoteApp& app, AppSort sort) {
    switch (sort) {
        case AppSort::disk:
            if (!app.diskKBps) return std::string(unknown);
            // Kilobytes become bytes with a factor of 1024, so 50 is passed on as 51200 bytes per
            // second. The cast comes first, so the product is made in floating point.
            return formatByteRate(static_cast<double>(*app.diskKBps) * 1024.0);
        // An absent size shows the ellipsis, while a negative one goes through megabytes() and
        // shows the dash.
        case AppSort::privateMemory: return app.privateMB ? megabytes(*app.privateMB) : std::string(pending);
        case AppSort::real: return app.realMB ? megabytes(*app.realMB) : std::string(unknown);
        case AppSort::impact:
        case AppSort::cpu:
        case AppSort::memory:
        case AppSort::name: break;
    }
    return megabytes(app.memoryMB);
}

std::vector<LongCPUProcess> longCPURows(const std::optional<std::vector<LongCPUProcess>>& longCPU) {
    if (!longCPU) return {};
    // The smaller of size and limit keeps the end iterator inside the vector when there are fewer
    // than four entries.
    return {longCPU->begin(), longCPU->begin() + static_cast<std::ptrdiff_t>(std::min(longCPU->size(), longCPULimit))};
}

std::string longCPUName(const LongCPUProcess& entry) {
    return entry.category == ProcessCategory::userApp && entry.appName ? *entry.appName : entry.name;
}

std::string longCPUFigures(const LongCPUProcess& entry) {
    // The bound keeps the cast to long long within its range; NaN, infinities and larger values
    // show the dash. Cutting differs from percent(), which rounds: 57.6 gives "57%" here and "58%"
    // there.
    const bool whole = std::isfinite(entry.averageCPU) && std::fabs(entry.averageCPU) < 1e15;
    const std::string average = whole ? std::to_string(static_cast<long long>(std::trunc(entry.averageCPU))) : std::string(unknown);
    return average + "% · " + std::to_string(entry.minutes) + " мин";
}

std::vector<ProcessSample> runningAIRows(const std::vector<ProcessSample>& aiTasks) {
    std::vector<ProcessSample> rows;
    for (const ProcessSample& process : aiTasks) {
        if (rows.size() == runningAILimit) break;
        // Either threshold is enough: 0.4% CPU with 150,000,000 bytes is listed, 0.4% with
        // 80,000,000 is not. Rows keep the order of the input, so the limit takes the first six
        // that pass, not the heaviest.
        if (process.cpuPercent >= aiCPUAtLeast || process.memoryBytes >= aiMemoryAtLeast) rows.push_back(process);
    }
    return rows;
}

std::string runningAIFigures(const ProcessSample& process) {
    return percent(process.cpuPercent) + "  " + formatMegabytesOrGigabytes(process.memoryBytes);
}

std::string runningAIHelp(const ProcessSample& process) {
    return "pid " + std::to_string(process.pid) + " · " + process.arguments;
}
