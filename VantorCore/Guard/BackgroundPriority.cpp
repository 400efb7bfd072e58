#include "VantorCore/Guard/BackgroundPriority.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/UserScope.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <charconv>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The lowest weights and the idle class while demoted; the kernel's defaults after.
constexpr std::string_view lowCpuWeight = "1";
constexpr std::string_view normalCpuWeight = "100";
constexpr std::string_view lowIoWeight = "default 1";
constexpr std::string_view normalIoWeight = "default 100";

std::string leafName(pid_t pid) { return "p" + std::to_string(pid); }

bool within(const std::string& cgroup, const std::string& parent) {
    return cgroup.size() > parent.size() && cgroup.compare(0, parent.size(), parent) == 0 && cgroup[parent.size()] == '/';
}

// Writes a setting that may be missing (its controller not enabled); false when it is.
bool tryWrite(const fs::path& root, const std::string& cgroup, std::string_view file, std::string_view value) {
    try {
        Cgroups::write(root, cgroup, file, value);
        return true;
    } catch (const Cgroups::CgroupError&) {
        return false;
    }
}

// Moves the process back to `origin`, or when that cgroup is gone to its nearest
// ancestor that still exists.
void moveBack(const fs::path& root, const std::string& origin, pid_t pid) {
    fs::path place(origin);
    while (true) {
        if (Cgroups::exists(root, place.string()) || place == place.root_path()) {
            Cgroups::move(root, place.string(), pid);
            return;
        }
        place = place.parent_path();
    }
}

// The lowest CPU and disk weights on a leaf. Only a parent without processes of its own
// hands controllers to its leaves.
void lowerWeights(const fs::path& root, const std::string& parent, const std::string& leaf) {
    tryWrite(root, parent, "cgroup.subtree_control", "+cpu");
    tryWrite(root, parent, "cgroup.subtree_control", "+io");
    Cgroups::write(root, leaf, "cpu.weight", lowCpuWeight);
    tryWrite(root, leaf, "cpu.idle", "1");
    tryWrite(root, leaf, "io.weight", lowIoWeight);
}

}  // namespace

BackgroundPriority::BackgroundPriority(Setup setup) : setup_(std::move(setup)) {}

BackgroundPriority BackgroundPriority::system() {
    Cgroups::Roots roots;
    return BackgroundPriority(Setup{roots, VantorStore::directory(), [roots](pid_t first) {
        const std::string unit =
            "tavrin-kelvane-guard-" + std::to_string(::getpid()) + "-" + std::to_string(first) + ".scope";
        return UserScope::start(ProgramPath::find("busctl"), unit, first, roots);
    }});
}

fs::path BackgroundPriority::recordFile() const { return setup_.dataDirectory / "cgroup-origins.json"; }

BackgroundPriority::Origins BackgroundPriority::load() const {
    std::optional<std::string> text = Files::read(recordFile());
    if (!text) return {};
    try {
        return Json::fromJsonOrThrow<Origins>(*text, Json::Form::store);
    } catch (const Json::JsonError&) {
        // Kept aside rather than overwritten: it names cgroups processes still have to go back from.
        Files::renameAside(recordFile());
        return {};
    }
}

void BackgroundPriority::save(const Origins& origins) const {
    if (origins.processes.empty()) {
        Files::remove(recordFile());
        return;
    }
    std::optional<std::string> text = Json::toJson(origins, Json::Form::store);
    if (!text || !Files::writeAtomically(recordFile(), *text, 0600)) {
        throw PriorityError("cannot write " + recordFile().string());
    }
}

std::set<pid_t> BackgroundPriority::recorded() const {
    std::set<pid_t> pids;
    for (const auto& entry : load().processes) {
        pid_t pid = 0;
        const char* end = entry.first.data() + entry.first.size();
        // A key that is no pid of a process the guard could have moved is never acted on.
        if (std::from_chars(entry.first.data(), end, pid) == std::from_chars_result{end, std::errc{}} && pid > 1) {
            pids.insert(pid);
        }
    }
    return pids;
}

std::string BackgroundPriority::parentFor(Origins& origins, pid_t firstProcess) {
    if (origins.parent && Cgroups::exists(setup_.roots.cgroup, *origins.parent)) return *origins.parent;
    origins.parent = setup_.startScope(firstProcess);
    Cgroups::folder(setup_.roots.cgroup, *origins.parent);  // refuses a path that is no cgroup
    save(origins);
    return *origins.parent;
}

void BackgroundPriority::demote(pid_t pid, std::uint64_t startTicks) { intoLeaf(pid, startTicks, true); }

void BackgroundPriority::placeInLeaf(pid_t pid, std::uint64_t startTicks) { intoLeaf(pid, startTicks, false); }

void BackgroundPriority::intoLeaf(pid_t pid, std::uint64_t startTicks, bool demoting) {
    const char* doing = demoting ? "demoted" : "given a cgroup of its own";
    if (pid <= 1 || pid == ::getpid()) throw PriorityError("process " + std::to_string(pid) + " is never " + doing);
    if (!Cgroups::isV2(setup_.roots.cgroup)) {
        throw PriorityError("no cgroup v2 hierarchy at " + setup_.roots.cgroup.string());
    }
    if (!ProcessSignals::alive(pid, startTicks)) throw PriorityError("process " + std::to_string(pid) + " is gone");
    if (ProcessSignals::owner(pid) != static_cast<std::uint32_t>(::geteuid())) {
        throw PriorityError("process " + std::to_string(pid) + " belongs to another user");
    }
    Files::createDirectories(setup_.dataDirectory);
    Files::FileLock lock = Files::FileLock::acquire(setup_.dataDirectory / "cgroup-origins.lock");
    Origins origins = load();
    const std::string key = std::to_string(pid);
    const fs::path& root = setup_.roots.cgroup;
    if (auto known = origins.processes.find(key); known != origins.processes.end()) {
        Origins::Entry& entry = known->second;
        if (entry.startTicks == startTicks && entry.leaf) {
            if (!demoting || entry.demoted.value_or(true)) return;
            // In its leaf for a ceiling: only the weights are lowered.
            try {
                lowerWeights(root, fs::path(*entry.leaf).parent_path().string(), *entry.leaf);
            } catch (const Cgroups::CgroupError& e) {
                throw PriorityError("process " + key + " cannot be demoted: " + e.what());
            }
            entry.demoted = true;
            save(origins);
            return;
        }
        origins.processes.erase(known);  // an earlier process under the same pid
    }
    std::optional<std::string> origin = Cgroups::of(setup_.roots, pid);
    if (!origin) throw PriorityError("the cgroup of process " + key + " cannot be read");
    // A child started inside a demoted process's leaf belongs where that process came from.
    if (origins.parent && within(*origin, *origins.parent)) {
        for (const auto& [other, entry] : origins.processes) {
            if (entry.leaf == *origin) origin = entry.origin;
        }
    }
    origins.processes[key] = Origins::Entry{*origin, startTicks, std::nullopt, demoting};
    save(origins);  // recorded before anything moves

    std::optional<std::string> leaf;
    bool moved = false;
    try {
        const std::string parent = parentFor(origins, pid);
        // From here the process may have left its cgroup: a new scope is made holding it.
        moved = true;
        leaf = parent + "/" + leafName(pid);
        Cgroups::create(root, *leaf);
        Cgroups::move(root, *leaf, pid);
        origins.processes[key].leaf = leaf;
        save(origins);
        if (demoting) lowerWeights(root, parent, *leaf);
    } catch (const std::exception& e) {
        std::string why = e.what();
        try {
            if (moved) moveBack(root, *origin, pid);
            origins.processes.erase(key);
            if (leaf) Cgroups::remove(root, *leaf);
            save(origins);
        } catch (const std::exception& undo) {
            why += "; moving it back failed too: " + std::string(undo.what());
        }
        throw PriorityError("process " + key + " cannot be " + doing + ": " + why);
    }
}

bool BackgroundPriority::restore(pid_t pid) {
    if (pid <= 1) return false;
    Files::FileLock lock = Files::FileLock::acquire(setup_.dataDirectory / "cgroup-origins.lock");
    Origins origins = load();
    const std::string key = std::to_string(pid);
    auto found = origins.processes.find(key);
    if (found == origins.processes.end()) return false;
    const Origins::Entry entry = found->second;
    const fs::path& root = setup_.roots.cgroup;
    try {
        if (ProcessSignals::alive(pid, entry.startTicks)) {
            if (entry.leaf) {
                tryWrite(root, *entry.leaf, "cpu.weight", normalCpuWeight);
                tryWrite(root, *entry.leaf, "cpu.idle", "0");
                tryWrite(root, *entry.leaf, "io.weight", normalIoWeight);
                std::optional<std::string> ceiling = Cgroups::read(root, *entry.leaf, "memory.max");
                if (ceiling && *ceiling != "max") {
                    // The leaf still carries a memory ceiling: the process stays, at its normal priority.
                    origins.processes[key].demoted = false;
                    save(origins);
                    return true;
                }
                for (pid_t inside : Cgroups::processes(root, *entry.leaf)) {
                    if (inside == pid) continue;
                    try {
                        moveBack(root, entry.origin, inside);
                    } catch (const Cgroups::CgroupError&) {
                        // It ended meanwhile, or cannot go back; the leaf then stays.
                    }
                }
            }
            moveBack(root, entry.origin, pid);
        }
        if (entry.leaf) Cgroups::remove(root, *entry.leaf);
    } catch (const Cgroups::CgroupError& e) {
        throw PriorityError("process " + key + " cannot be restored: " + e.what());
    }
    origins.processes.erase(key);
    if (origins.processes.empty()) origins.parent.reset();
    save(origins);
    return true;
}

std::set<pid_t> BackgroundPriority::restoreAll() {
    std::set<pid_t> failed;
    for (pid_t pid : recorded()) {
        try {
            restore(pid);
        } catch (const std::exception&) {  // PriorityError, or a record that names no cgroup
            failed.insert(pid);
        }
    }
    return failed;
}
