#include "VantorCore/Config/Classifier.hpp"

#include "Platform/ProcessApps.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <filesystem>
#include <string_view>
#include <unordered_map>

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The last path component of a program name as it was started ("/usr/bin/x" -> "x").
std::string_view lastComponent(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An app bundle's name: its last path component without the extension.
std::string bundleName(const std::string& bundle) {
    return std::filesystem::path(bundle).filename().stem().string();
}

// Interpreters whose arguments are searched for agent markers; every name that begins
// with "python" (python3.11, ...) counts as well.
bool isInterpreter(std::string_view name) {
    static constexpr std::string_view names[] = {"node", "bun", "deno", "python", "python3", "Python"};
    for (std::string_view n : names) {
        if (name == n) return true;
    }
    return startsWith(name, "python");
}

// Executables without an app bundle that belong to the operating system. On Linux the
// folders of the distribution's own services and libraries; /usr/bin and /bin hold
// the user's everyday tools as much as the system's, so they do not count.
constexpr std::string_view systemPathPrefixes[] = {"/usr/lib/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/lib/"};

// The processes of the trees under `roots`: the roots themselves (also those missing
// from the table) and every descendant reachable through the parent table.
std::unordered_set<std::int32_t> trees(const std::vector<std::int32_t>& roots,
                                       const std::unordered_map<std::int32_t, std::int32_t>& parents) {
    std::unordered_set<std::int32_t> result;
    if (roots.empty()) return result;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> children;
    for (const auto& [pid, parent] : parents) children[parent].push_back(pid);
    std::vector<std::int32_t> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        std::int32_t pid = stack.back();
        stack.pop_back();
        if (!result.insert(pid).second) continue;
        auto found = children.find(pid);
        if (found != children.end()) stack.insert(stack.end(), found->second.begin(), found->second.end());
    }
    return result;
}

// Whether an agent's helper is an MCP server: "mcp" anywhere in its name and arguments.
bool looksLikeMCP(const ProcessReading& reading) {
    return contains(lowered(reading.name + " " + reading.arguments), "mcp");
}

}  // namespace

Classifier::Classifier(VantorConfig config_, ProcessMap readings_, std::int32_t self,
                       const std::set<std::int32_t>& guests, std::uint32_t myUid, bool pidOneIsInit)
    : config(std::move(config_)), readings(std::move(readings_)), me(myUid), lowestAncestor(pidOneIsInit ? 2 : 1) {
    commands.insert(config.agentCommands.begin(), config.agentCommands.end());
    for (const std::string& app : config.aiApps) apps.insert(lowered(app));

    // The own chain, from the classifying process up to the last ancestor in the table.
    std::vector<std::int32_t> chain;
    std::int32_t pid = self;
    while (pid >= lowestAncestor && !selfChain.contains(pid)) {
        chain.push_back(pid);
        selfChain.insert(pid);
        auto found = readings.find(pid);
        if (found == readings.end()) break;
        pid = found->second.ppid;
    }

    for (const auto& [readingPid, reading] : readings) {
        if (isAgentCLI(reading)) agents.insert(readingPid);
    }

    for (std::int32_t link : chain) {
        if (agents.contains(link)) {
            myAgent = link;
            break;
        }
    }

    if (!guests.empty()) {
        std::vector<std::int32_t> roots;
        for (std::int32_t guest : guests) {
            if (readings.contains(guest)) roots.push_back(guest);
        }
        std::unordered_map<std::int32_t, std::int32_t> parents;
        parents.reserve(readings.size());
        for (const auto& [readingPid, reading] : readings) parents[readingPid] = reading.ppid;
        guestTree = trees(roots, parents);
    }
}

bool Classifier::isAgentCLI(const ProcessReading& reading) const {
    // An empty name (one that could not be read) never matches, even when the
    // configuration lists an empty text by mistake.
    auto isCommand = [this](std::string_view name) { return !name.empty() && commands.contains(std::string(name)); };
    if (isCommand(reading.name)) return true;
    // Linux: agents written for Node rewrite their process title while the executable
    // stays the interpreter, so the kernel's command name and the name the program was
    // started under count as its name too.
    if (isCommand(reading.commandName) || isCommand(lastComponent(reading.argumentZero))) return true;
    if (isInterpreter(reading.name)) {
        for (const std::string& marker : config.agentArgumentMarkers) {
            // An empty marker would mark every interpreter; it marks none.
            if (!marker.empty() && contains(reading.arguments, marker)) return true;
        }
    }
    return false;
}

bool Classifier::namesAIApp(const std::string& path) const {
    if (path.empty()) return false;
    std::optional<std::string> bundle = ProcessTable::outermostBundle(path);
    return bundle && apps.contains(lowered(bundleName(*bundle)));
}

std::optional<AppRoots::App> Classifier::installedApp(const ProcessReading& reading) const {
    if (reading.path.empty()) return std::nullopt;
    const bool sandboxed = reading.nestedPidNamespace.value_or(true);
    if (processApps) return processApps->appOf(reading.path, reading.pid, reading.startTicks, sandboxed);
    if (!catalogue) return std::nullopt;
    return catalogue->appFor(reading.path, sandboxed ? reading.pid : 0);
}

bool Classifier::isAIApp(const ProcessReading& reading) const {
    if (namesAIApp(reading.path)) return true;
    // Linux: an installed application whose name is one of the AI apps.
    if (auto app = installedApp(reading); app && apps.contains(lowered(app->name))) return true;
    if (reading.responsiblePid != reading.pid) {
        auto responsible = readings.find(reading.responsiblePid);
        if (responsible != readings.end()) return namesAIApp(responsible->second.path);
    }
    return false;
}

std::optional<std::int32_t> Classifier::agentAncestor(const ProcessReading& reading) const {
    std::int32_t pid = reading.ppid;
    // A chain longer than the table has come round to a process it passed (parents
    // read at different moments can form a loop); no agent was on it. Counting the steps
    // finds that without keeping the processes passed.
    for (std::size_t steps = 0; pid >= lowestAncestor && steps <= readings.size(); ++steps) {
        auto found = readings.find(pid);
        if (found == readings.end()) return std::nullopt;
        if (agents.contains(pid)) return pid;
        pid = found->second.ppid;
    }
    return std::nullopt;
}

bool Classifier::reparented(const ProcessReading& reading) const {
    if (reading.ppid == 1) return true;
    // Linux: a subreaper takes the orphans below it in place of pid 1. The user's own
    // service manager ("systemd --user") is one, and the usual new parent of a job whose
    // agent has exited. Linux does not show another process's subreaper flag, so a
    // parent counts as one when it is a "systemd" other than pid 1 that runs as the
    // same user as the process.
    auto parent = readings.find(reading.ppid);
    if (parent == readings.end()) return false;
    const ProcessReading& p = parent->second;
    return p.pid != 1 && p.uid == reading.uid && (p.name == "systemd" || p.commandName == "systemd");
}

Classification Classifier::classify(const ProcessReading& reading, std::optional<std::int32_t> remembered) const {
    // Another user's process, or a kernel thread (Linux: no executable, never the
    // user's; it only reaches here when we run as root).
    if (reading.uid != me || reading.kernelThread) return {ProcessCategory::system};

    // The classifying program, its shells and its other ancestors are infrastructure,
    // unless they are the agent itself.
    if (selfChain.contains(reading.pid)) {
        bool agent = isAgentCLI(reading) || namesAIApp(reading.path);
        return {agent ? ProcessCategory::aiAgent : ProcessCategory::aiInfra};
    }

    if (agents.contains(reading.pid) || isAgentCLI(reading)) return {ProcessCategory::aiAgent};

    if (guestTree.contains(reading.pid)) return {ProcessCategory::aiTask};

    if (std::optional<std::int32_t> ancestor = agentAncestor(reading)) {
        return {looksLikeMCP(reading) ? ProcessCategory::aiInfra : ProcessCategory::aiTask, ancestor, false};
    }

    if (remembered && reparented(reading)) {
        auto agent = readings.find(*remembered);
        bool alive = agent != readings.end() && isAgentCLI(agent->second);
        return {looksLikeMCP(reading) ? ProcessCategory::aiInfra : ProcessCategory::aiTask, remembered, !alive};
    }

    if (isAIApp(reading)) return {ProcessCategory::aiAgent};

    if (std::optional<std::string> bundle = owningBundle(reading, readings)) {
        bool system = startsWith(*bundle, "/System/Library/") || startsWith(*bundle, "/Library/Apple/");
        return {system ? ProcessCategory::system : ProcessCategory::userApp};
    }

    // Linux: a program in an application's install root is the owner's application, even
    // where its folder (/usr/lib/<app>) would otherwise count as the system's.
    if (installedApp(reading)) return {ProcessCategory::userApp};

    if (reading.path.empty()) return {ProcessCategory::system};
    for (std::string_view prefix : systemPathPrefixes) {
        if (startsWith(reading.path, prefix)) return {ProcessCategory::system};
    }
    return {ProcessCategory::userApp};
}

std::optional<std::string> Classifier::owningBundle(const ProcessReading& reading, const ProcessMap& readings) {
    if (contains(reading.path, "/CoreSimulator/")) return std::string(simulatorApp);
    const ProcessReading* responsible = &reading;
    auto found = readings.find(reading.responsiblePid);
    if (found != readings.end()) responsible = &found->second;
    for (const std::string* candidate : {&responsible->path, &responsible->arguments, &reading.path, &reading.arguments}) {
        if (!startsWith(*candidate, "/")) continue;
        if (std::optional<std::string> bundle = ProcessTable::outermostBundle(*candidate)) return bundle;
    }
    return std::nullopt;
}

std::string Classifier::explain(std::int32_t pid, const Classifier& classifier) {
    auto found = classifier.readings.find(pid);
    if (found == classifier.readings.end()) return "no such pid";
    const ProcessReading& r = found->second;
    Classification result = classifier.classify(r);

    auto responsible = classifier.readings.find(r.responsiblePid);
    std::optional<std::string> bundle = owningBundle(r, classifier.readings);
    std::optional<std::int32_t> ancestor = classifier.agentAncestor(r);
    auto flag = [](bool value) { return value ? "true" : "false"; };
    auto pidOrDash = [](std::optional<std::int32_t> p) { return p ? std::to_string(*p) : std::string("-"); };

    std::string text;
    text += r.name + " pid " + std::to_string(r.pid) + " ppid " + std::to_string(r.ppid) + " uid " +
            std::to_string(r.uid) + "\n";
    text += "path: " + r.path + "\n";
    text += "args: " + r.arguments + "\n";
    text += "responsible: " + std::to_string(r.responsiblePid) + " " +
            (responsible != classifier.readings.end() ? responsible->second.path : std::string("?")) + "\n";
    text += "owning bundle: " + (bundle ? *bundle : std::string("-")) + "\n";
    text += std::string("agent CLI: ") + flag(classifier.isAgentCLI(r)) + ", AI app: " + flag(classifier.isAIApp(r)) +
            ", agent ancestor: " + pidOrDash(ancestor) + "\n";
    text += "→ " + std::string(rawValue(result.category));
    if (result.agentPid) {
        text += " (agent " + std::to_string(*result.agentPid) + (result.orphaned ? ", orphaned" : "") + ")";
    }
    text += "; my agent: " + pidOrDash(classifier.myAgent);
    return text;
}
