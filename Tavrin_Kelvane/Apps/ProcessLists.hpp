#pragma once
// What the popover's process lists show, from one snapshot: the heavy programs (on the
// load page the three heaviest user apps, on the apps page six of any kind in the
// owner's order), the processes that have kept the processor busy for long, and the
// running AI processes worth a look. Plain values and texts; the views draw them.

#include "RemoteCore/Wire/RemoteStatusRows.hpp"
#include "VantorCore/Readings/AppSort.hpp"
#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a heavy-programs block lists.
struct HeavyProgramsLayout {
    int limit = 6;
    bool userAppsOnly = false;
    bool showSort = true;
    // An empty list stays with a line saying so (on a page of its own); else it hides.
    bool sayWhenEmpty = false;

    friend bool operator==(const HeavyProgramsLayout&, const HeavyProgramsLayout&) = default;
};
inline constexpr HeavyProgramsLayout loadPageLayout{3, true, false, false};
inline constexpr HeavyProgramsLayout appsPageLayout{6, false, true, true};

// This program as the lists leave it out: its desktop file id, and its own process, whose
// app group (any group whose main process it is, or whose install root holds it) is
// never listed either.
struct OwnProgram {
    std::string bundleID;
    std::int32_t pid = 0;
    std::optional<std::string> root;

    // This running program.
    static const OwnProgram& current();
    bool holds(const AppGroup& app) const;
};

// The apps of the block: this program left out, only user apps when asked, sorted (by
// impact when the block shows no sort choice), at most `limit`.
std::vector<AppGroup> heavyPrograms(const std::vector<AppGroup>& apps, const HeavyProgramsLayout& layout, AppSort sort,
                                    const OwnProgram& own = OwnProgram::current());

// The sort's title: "Нагрузка", "Процессор", "Память", "Реальная память", "Собственная
// память", "Диск", "Имя".
std::string appSortTitle(AppSort sort);
// The owner's order of the apps page, from the shared settings ("appSort"); `impact`
// when unset or unknown.
AppSort storedAppSort();
// Stores the owner's order at once; false when it could not be written.
bool storeAppSort(AppSort sort);

// The second figure of a heavy-program row for the sort in force: the disk rate for
// `disk` ("—" unknown), private memory for `privateMemory` ("…" unknown), resident
// memory for `real` ("—" unknown), else the memory footprint.
std::string appSortFigure(const AppGroup& app, AppSort sort);
// "12%  1.5 ГБ": the CPU percent and the sort's figure.
std::string heavyProgramFigures(const AppGroup& app, AppSort sort);
// "Выключить симуляторы" for the simulator app, else "Закрыть".
std::string quitButtonTitle(const AppGroup& app);

// The twin of appSortFigure for an app of a paired machine's status; a negative size shows "—".
std::string remoteAppFigure(const RemoteApp& app, AppSort sort);

// The first four long-CPU entries, in snapshot order.
std::vector<LongCPUProcess> longCPURows(const std::optional<std::vector<LongCPUProcess>>& longCPU);
// The app's name for a user app that has one, else the process name.
std::string longCPUName(const LongCPUProcess& entry);
// "57% · 12 мин": the average cut to a whole number ("—" when it is none).
std::string longCPUFigures(const LongCPUProcess& entry);

// The AI processes worth listing: at least 1% CPU or 100,000,000 bytes, the first six.
std::vector<ProcessSample> runningAIRows(const std::vector<ProcessSample>& aiTasks);
// "3%  512 МБ".
std::string runningAIFigures(const ProcessSample& process);
// "pid 4242 · <arguments>".
std::string runningAIHelp(const ProcessSample& process);
