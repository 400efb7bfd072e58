// probe: what the tool can see, start, signal, read and write from where it runs now,
// as one indented JSON object. Every check records its outcome; the command always
// ends with status 0.

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/NetTrail/NetTrailLookups.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Readings/SystemReading.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/ProbeChecks.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace tavvan {

namespace {

// This is 2^30 as a double, so the memory figures keep their fraction: 1610612736 bytes come to
// 1.5. probe::volumeText divides by the same number in whole numbers.
constexpr double gigabyte = 1073741824.0;

// Hands SystemMetrics::between two readings taken at least 500 ms apart, so the command blocks
// here for that long. Without the pause the two readings would span almost no time to compare.
void addMachineFigures(Compact::Table& report) {
    const SystemReading before = SystemReading::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const SystemMetrics metrics = SystemMetrics::between(before, SystemReading::now());
    const double percent = 100 * metrics.cpu.usage;
    // A share that is NaN or infinite is reported as 0 and never reaches the whole-number
    // conversion.
    report["cpu_usage_percent"] = std::isfinite(percent) ? NumberText::truncatedInt(percent) : 0;
    // Tells a plain 0 above apart from a small but real load: a usage of 0.004 is under one
    // percent and still gives true. NaN gives false, because every ordered comparison with it
    // does.
    report["cpu_ticks_ok"] = metrics.cpu.usage > 0;
    report["memory_used_gb"] = Compact::decimal(static_cast<double>(metrics.memory.usedBytes) / gigabyte);
    report["memory_pressure"] = metrics.memory.pressure;
    report["swap_used_gb"] = Compact::decimal(static_cast<double>(metrics.memory.swapUsedBytes) / gigabyte);
    Compact::List volumes;
    for (const SystemMetrics::Volume& volume : metrics.volumes)
        volumes.emplace_back(probe::volumeText(volume.name, volume.freeBytes));
    report["volumes"] = std::move(volumes);
    report["thermal"] = metrics.thermalState;
    report["load_1m"] = Compact::decimal(metrics.cpu.loadAverage1m);
}

// Kernel settings asked for by name: whether this process may read them where it runs
// (Linux has none of these three, which answers "no such entry").
void addKernelSettings(Compact::Table& report) {
    report["sysctl_pressure_errno"] = NetTrailLookups::sysctlErrno("kern.memorystatus_vm_pressure_level");
    report["sysctl_swap_errno"] = NetTrailLookups::sysctlErrno("vm.swapusage");
    report["sysctl_perflevel_errno"] = NetTrailLookups::sysctlErrno("hw.perflevel0.physicalcpu");
}

// The first two counts come from separate calls, so processes that start or end in between can
// shift one against the other. The later counts cover only other processes of this user.
void addProcessCounts(Compact::Table& report) {
    const pid_t me = ::getpid();
    const uid_t user = ::getuid();
    report["pids_listed"] = ProcessTable::allPids().size();
    const ProcessMap table = ProcessTable::read(2.0);
    report["pids_basic_info"] = table.size();
    int others = 0;
    int withPath = 0;
    int withCpuTime = 0;
    int withResponsible = 0;
    for (const auto& [pid, reading] : table) {
        // Everything counted below passes this test first, so none of the three detail counts can
        // exceed `others`. With 40 others and 38 paths, two processes did not show their path.
        if (reading.uid != user || pid == me) continue;
        ++others;
        if (!reading.path.empty()) ++withPath;
        if (reading.cpuNanos) ++withCpuTime;
        // A process that is its own responsible process does not count; only one that names a
        // different pid does.
        if (reading.responsiblePid != pid) ++withResponsible;
    }
    report["own_user_others"] = others;
    report["others_with_path"] = withPath;
    report["others_with_cpu_time"] = withCpuTime;
    report["others_with_responsible_app"] = withResponsible;
}

// Takes a measurement of its own under the loaded configuration, so the level and the job count
// need not match the machine figures gathered earlier in the same report.
void addAssessment(Compact::Table& report) {
    const VantorSnapshot snapshot = Sampler::measure(0.5, VantorConfig::load());
    report["level"] = rawValue(snapshot.assessment.level);
    report["recommended_parallel_jobs"] = snapshot.assessment.recommendedParallelJobs;
}

// Keys appear only for tests that took place: "signal_own_child" needs a started child,
// "signal_other_process" a value after --signal that parsePid accepts. Any other value is passed
// over without a message. Only the second adds the system's error text to the number.
void addSignals(Compact::Table& report, const CommandLine& line) {
    const probe::ChildOutcome child = probe::signalOwnChild();
    report["spawn_system_binary"] = child.started;
    if (child.signalled) report["signal_own_child"] = *child.signalled;
    if (const auto text = line.argumentAfter("--signal"))
        if (const auto pid = parsePid(*text)) report["signal_other_process"] = probe::signalText(*pid, true);
}

void addFolders(Compact::Table& report, const std::filesystem::path& home) {
    if (const auto container = Paths::appGroupContainer()) {
        report["app_group_container"] = container->string();
        // Tests by really writing; probe.txt is not removed here, unlike the probe file of
        // writesLocalBin.
        report["app_group_writable"] = Files::writeAtomically(*container / "probe.txt", "ok");
    } else {
        // The key stays present as null, while "app_group_writable" is left out, so a reader
        // should look at the container first.
        report["app_group_container"] = nullptr;
    }
    report["application_support"] = VantorStore::directory().string();
    // The user's own home folder, also when the platform gives this process another one.
    const std::filesystem::path realHome = Paths::userDatabaseHome(::getuid()).value_or(home);
    // These two findings concern realHome, which can be another folder than the one reported as
    // "home".
    report["read_claude_settings"] = probe::readsClaudeSettings(realHome);
    report["write_local_bin"] = probe::writesLocalBin(realHome);
}

}  // namespace

// The helpers fill one shared table and nothing is printed until the last has returned, so a
// reader gets one whole object.
int probeCommand(const CommandLine& line) {
    Compact::Table report;
    // Only the presence of the variable counts; one set to an empty value also gives true.
    report["sandboxed"] = std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
    const std::filesystem::path home = Paths::home();
    report["home"] = home.string();
    addMachineFigures(report);
    addKernelSettings(report);
    addProcessCounts(report);
    addAssessment(report);
    addSignals(report, line);
    addFolders(report, home);
    printExact(Compact::json(report, true));
    return 0;
}

}  // namespace tavvan
