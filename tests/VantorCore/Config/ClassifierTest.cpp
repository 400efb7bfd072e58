/*
 * Checks the rules that sort a process into agent, agent infrastructure, agent task, user
 * application or system. Small builders make readings by hand, a table keys them by pid, and a
 * classifier built on that table works out the agents and its own chain of ancestors before a
 * process is classified. One broad table of cases shares a login session whose agent is pid 700.
 * The later tests look at what feeds the decision: the own chain, pid 1, configured names, the
 * ancestor walk and the owning bundle.
 */
#include "VantorCore/Config/Classifier.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace classifierTest {
namespace {

// The owner of a reading unless a case says otherwise, and by default also the user the classifier
// works for. A reading owned by someone else is then a system process.
constexpr std::uint32_t mine = 1000;
constexpr std::uint32_t root = 0;

// Builds a process that is responsible for itself and still has its original title. The two
// helpers after it change one of these points at a time.
ProcessReading proc(std::int32_t pid, std::int32_t ppid, std::string name, std::string path = {},
                    std::string arguments = {}, std::uint32_t uid = mine) {
    ProcessReading r;
    r.pid = pid;
    r.ppid = ppid;
    r.uid = uid;
    // Linux keeps at most 15 characters of a command name, so a longer name is cut here as it
    // would be in a real reading. The cut must come before the next line moves the name away.
    r.commandName = name.substr(0, 15);
    r.name = std::move(name);
    r.path = std::move(path);
    r.arguments = std::move(arguments);
    // Reads the stored copy, because the parameter has been moved from. Empty arguments give an
    // empty argument zero.
    r.argumentZero = r.arguments.substr(0, r.arguments.find(' '));
    r.responsiblePid = pid;
    return r;
}

// A program that rewrote its process title: the executable stays the interpreter.
ProcessReading titled(ProcessReading r, std::string commandName, std::string argumentZero) {
    r.commandName = std::move(commandName);
    r.argumentZero = std::move(argumentZero);
    return r;
}

// Kernel threads have no executable path, belong to root and descend from pid 2. The flag is set
// apart from these, so a case can show that the flag decides even when root is the classifying
// user.
ProcessReading kernelThread(std::int32_t pid, std::string name) {
    ProcessReading r = proc(pid, 2, std::move(name), "", "", root);
    r.kernelThread = true;
    return r;
}

// Takes the reading by value and hands back the changed copy, so calls can be nested inside a
// table.
ProcessReading responsibleFor(ProcessReading r, std::int32_t responsible) {
    r.responsiblePid = responsible;
    return r;
}

// A later reading with the same pid replaces an earlier one, so a case can override a process of
// the shared session.
ProcessMap table(const std::vector<ProcessReading>& readings) {
    ProcessMap map;
    for (const ProcessReading& r : readings) map[r.pid] = r;
    return map;
}

// A user's session: init, the user's service manager, a terminal shell, and an agent
// (Node rewrote its title to "claude") in that shell.
std::vector<ProcessReading> session(std::vector<ProcessReading> more) {
    // The parents run 700, 600, 500, 1. A case that hangs a process under 700 puts it below the
    // agent, under 600 beside the agent, and under 1 or 500 where orphaned processes end up.
    std::vector<ProcessReading> all{
        proc(1, 0, "systemd", "/usr/lib/systemd/systemd", "/sbin/init", root),
        proc(500, 1, "systemd", "/usr/lib/systemd/systemd", "/lib/systemd/systemd --user"),
        proc(600, 500, "bash", "/usr/bin/bash", "bash"),
        titled(proc(700, 600, "node", "/usr/bin/node", "claude"), "claude", "claude"),
    };
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// One case for the rule table. The trailing fields have defaults, so a row names them just when
// its rule depends on them.
struct Row {
    const char* name;
    std::vector<ProcessReading> readings;
    std::int32_t pid;
    // The category, then the agent's pid if the process is tied to one, then whether that agent is
    // gone. {aiTask, 990, true} is a task whose agent 990 is no longer running.
    Classification expected;
    // The agent this process was seen under earlier. It matters once the real parent is lost and
    // the ancestor walk finds nothing.
    std::optional<std::int32_t> remembered = std::nullopt;
    // Roots of guest jobs: the process itself and its descendants count as tasks, though without
    // an agent pid. A pid that is not in the table, such as 4000, has no effect.
    std::set<std::int32_t> guests = {};
    // The user the classifier works for; set to root to show that root's own agent is then
    // recognised.
    std::uint32_t me = mine;
};

constexpr ProcessCategory aiAgent = ProcessCategory::aiAgent;
constexpr ProcessCategory aiInfra = ProcessCategory::aiInfra;
constexpr ProcessCategory aiTask = ProcessCategory::aiTask;
constexpr ProcessCategory userApp = ProcessCategory::userApp;
constexpr ProcessCategory systemProcess = ProcessCategory::system;

}  // namespace

// Many rows set two rules against each other to fix which one goes first. A kernel thread named
// "ollama" stays a system process even for root, another user's "claude" is system despite its
// name, and a codex under an agent is an agent itself, whereas an AI app in the same place is a
// task.
TEST(Classifier, Rules) {
    const std::string claudeApp = "/Applications/Claude.app";
    // Lineage rows turn on the parent. Process 800 under pid 1 or the user's service manager 500
    // is an orphan, so a remembered 700 makes it a task of 700. Under the living shell 600 the
    // memory is ignored and the path rules give a user app. A remembered 600 is alive but no
    // agent, so the agent counts as gone: {aiTask, 600, true}. In the ancestor rows the nearest
    // agent wins, so 711 below codex 710 belongs to 710 and not to 700.
    const Row rows[] = {
        // Agents
        {"node whose command line is just claude",
         session({titled(proc(710, 600, "node", "/usr/bin/node", "claude"), "node", "claude")}), 710, {aiAgent}},
        {"agent known only by the name it was started under",
         session({titled(proc(710, 600, "node", "/usr/bin/node", "/home/u/.local/bin/claude"), "node",
                         "/home/u/.local/bin/claude")}),
         710, {aiAgent}},
        {"agent known only by its command name",
         session({titled(proc(710, 600, "node", "/usr/bin/node", "node"), "codex", "node")}), 710, {aiAgent}},
        {"name match is exact", session({proc(710, 600, "Claude", "/home/u/bin/Claude", "/home/u/bin/Claude")}), 710,
         {userApp}},
        {"interpreter with an agent marker",
         session({proc(710, 600, "node", "/usr/bin/node",
                       "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js")}),
         710, {aiAgent}},
        {"python with a version number is an interpreter",
         session({proc(710, 600, "python3.12", "/usr/bin/python3.12", "python3 /home/u/.local/bin/aider")}), 710,
         {aiAgent}},
        {"a marker outside an interpreter marks nothing",
         session({proc(710, 600, "ruby", "/usr/bin/ruby", "ruby bin/aider")}), 710, {userApp}},
        {"an agent started by an agent is an agent", session({proc(710, 700, "codex", "/usr/bin/codex", "codex")}),
         710, {aiAgent}},

        // Work of a running agent
        {"task under an agent", session({proc(710, 700, "cargo", "/home/u/.cargo/bin/cargo", "cargo build")}), 710,
         {aiTask, 700}},
        {"task further down",
         session({proc(710, 700, "bash", "/usr/bin/bash", "bash -c make"), proc(711, 710, "make", "/usr/bin/make")}),
         711, {aiTask, 700}},
        {"nearest agent wins",
         session({proc(710, 700, "codex", "/usr/bin/codex", "codex"), proc(711, 710, "make", "/usr/bin/make")}), 711,
         {aiTask, 710}},
        {"MCP server is infrastructure",
         session({proc(710, 700, "node", "/usr/bin/node", "node /home/u/mcp-server-git/index.js")}), 710,
         {aiInfra, 700}},
        {"MCP in any case", session({proc(710, 700, "GitHubMCPServer", "/home/u/bin/GitHubMCPServer")}), 710,
         {aiInfra, 700}},
        {"AI app started by an agent is its task", session({proc(710, 700, "Claude", claudeApp + "/Contents/MacOS/Claude")}),
         710, {aiTask, 700}},

        // Re-parented work, found through the remembered lineage
        {"re-parented task, agent still running", session({proc(800, 1, "pytest", "/home/u/venv/bin/pytest")}), 800,
         {aiTask, 700, false}, 700},
        {"re-parented task, agent gone", session({proc(800, 1, "pytest", "/home/u/venv/bin/pytest")}), 800,
         {aiTask, 990, true}, 990},
        {"re-parented task, pid now no agent", session({proc(800, 1, "pytest", "/home/u/venv/bin/pytest")}), 800,
         {aiTask, 600, true}, 600},
        {"re-parented MCP server", session({proc(800, 1, "node", "/usr/bin/node", "node mcp.js")}), 800,
         {aiInfra, 990, true}, 990},
        {"re-parented to the user's service manager",
         session({proc(800, 500, "pytest", "/home/u/venv/bin/pytest")}), 800, {aiTask, 700, false}, 700},
        {"a root systemd below init is not the user's service manager",
         session({proc(50, 1, "systemd", "/usr/lib/systemd/systemd", "systemd", root),
                  proc(800, 50, "pytest", "/home/u/venv/bin/pytest")}),
         800, {userApp}, 700},
        {"a living parent that is no agent keeps the lineage out",
         session({proc(800, 600, "pytest", "/home/u/venv/bin/pytest")}), 800, {userApp}, 700},
        {"re-parented without lineage falls to the path rules",
         session({proc(800, 1, "pytest", "/home/u/venv/bin/pytest")}), 800, {userApp}},

        // Guest jobs
        {"guest job tree",
         session({proc(850, 600, "zsh", "/usr/bin/zsh", "zsh -c make"), proc(851, 850, "cc", "/usr/bin/cc")}), 851,
         {aiTask}, std::nullopt, {850, 4000}},
        {"guest job root", session({proc(850, 600, "zsh", "/usr/bin/zsh", "zsh -c make")}), 850, {aiTask},
         std::nullopt, {850}},

        // Other users and the kernel
        {"another user's agent", session({proc(710, 1, "claude", "/usr/bin/claude", "claude", 1001)}), 710, {systemProcess}},
        {"root's process when we are not root", session({proc(710, 1, "sshd", "/usr/sbin/sshd", "sshd", root)}), 710,
         {systemProcess}},
        {"root's agent when we are root", session({proc(710, 1, "claude", "/usr/bin/claude", "claude", root)}), 710,
         {aiAgent}, std::nullopt, {}, root},
        {"kernel thread", session({kernelThread(3, "kworker/0:1")}), 3, {systemProcess}},
        {"kernel thread when we are root", session({kernelThread(3, "ollama")}), 3, {systemProcess}, std::nullopt, {}, root},

        // Apps and paths
        {"helper inside an AI app's bundle",
         session({proc(720, 1, "Claude Helper", claudeApp + "/Contents/Frameworks/Claude Helper.app/Contents/MacOS/Claude Helper")}),
         720, {aiAgent}},
        {"process an AI app is responsible for",
         session({proc(720, 1, "Claude", claudeApp + "/Contents/MacOS/Claude"),
                  responsibleFor(proc(721, 1, "worker", "/home/u/bin/worker"), 720)}),
         721, {aiAgent}},
        {"other app", session({proc(720, 1, "Editor", "/Applications/Editor.app/Contents/MacOS/Editor")}), 720,
         {userApp}},
        {"system bundle", session({proc(720, 1, "Finder", "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder")}),
         720, {systemProcess}},
        {"simulator process",
         session({proc(720, 1, "sim", "/home/u/Library/Developer/CoreSimulator/Devices/X/data/sim")}), 720,
         {userApp}},
        {"bundle named in the arguments",
         session({proc(720, 1, "java", "/usr/lib/jvm/bin/java", "/Applications/Tool.app/Contents/run.sh")}), 720,
         {userApp}},
        {"user's tool in /usr/bin", session({proc(720, 1, "rg", "/usr/bin/rg")}), 720, {userApp}},
        {"tool in /opt", session({proc(720, 1, "brew", "/opt/homebrew/bin/brew")}), 720, {userApp}},
        {"empty path", session({proc(720, 1, "unknown")}), 720, {systemProcess}},
        {"distribution service", session({proc(720, 500, "pipewire", "/usr/lib/pipewire/pipewire")}), 720, {systemProcess}},
        {"system program", session({proc(720, 1, "cron", "/usr/sbin/cron")}), 720, {systemProcess}},
        {"parent loop ends the ancestor walk",
         session({proc(950, 951, "a", "/home/u/a"), proc(951, 950, "b", "/home/u/b")}), 950, {userApp}},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message, as the rows share the same assertion.
        SCOPED_TRACE(row.name);
        // Pid 4242 is in none of the row tables, so the classifier's own chain does not reach into
        // the session and turn its shells into infrastructure.
        Classifier classifier(VantorConfig::defaults(), table(row.readings), 4242, row.guests, row.me);
        // Taken from the classifier's own table, and with at(), so a row naming a pid it never
        // added fails at once instead of inserting an empty reading.
        const ProcessReading& reading = classifier.readings.at(row.pid);
        EXPECT_EQ(classifier.classify(reading, row.remembered), row.expected);
    }
}

TEST(Classifier, OwnChainIsInfrastructureUnderItsAgent) {
    // The command-line tool, run by a shell that the agent started.
    Classifier classifier(VantorConfig::defaults(),
                          table(session({proc(901, 700, "zsh", "/usr/bin/zsh", "zsh -c tavvan"),
                                         proc(902, 901, "tavvan", "/home/u/bin/tavvan", "tavvan status")})),
                          902, {}, mine);
    EXPECT_EQ(classifier.myAgent, 700);
    // The chain climbs from the tool through both shells and the agent to the service manager 500,
    // and stops before pid 1.
    EXPECT_EQ(classifier.selfChain, (std::unordered_set<std::int32_t>{902, 901, 700, 600, 500}));
    EXPECT_EQ(classifier.classify(classifier.readings.at(902)), Classification{aiInfra});
    EXPECT_EQ(classifier.classify(classifier.readings.at(901)), Classification{aiInfra});
    // The shell above the agent is infrastructure too, because it belongs to the own chain. The
    // agent in the middle of that chain keeps its category, as the next line shows.
    EXPECT_EQ(classifier.classify(classifier.readings.at(600)), Classification{aiInfra});
    EXPECT_EQ(classifier.classify(classifier.readings.at(700)), Classification{aiAgent});

    // The same tool started from the login shell: its parents are 600 and 500, and the agent 700
    // is a sibling, so there is no agent of its own.
    Classifier outside(VantorConfig::defaults(), table(session({proc(902, 600, "tavvan", "/home/u/bin/tavvan")})), 902,
                       {}, mine);
    EXPECT_EQ(outside.myAgent, std::nullopt);
    // A pid missing from the table makes a chain of itself.
    Classifier missing(VantorConfig::defaults(), table(session({})), 5555, {}, mine);
    EXPECT_EQ(missing.selfChain, (std::unordered_set<std::int32_t>{5555}));
    EXPECT_EQ(missing.myAgent, std::nullopt);
}

TEST(Classifier, PidOneOfAnotherPidNamespaceMayBeTheAgent) {
    // `unshare --pid --fork --mount-proc claude -c 'tavvan clean --run npm-cache'`: the
    // agent is pid 1 of its namespace, the tool its child's child.
    const ProcessMap inside = table({proc(1, 0, "claude", "/usr/bin/claude", "claude -c tavvan"),
                                     proc(2, 1, "sh", "/usr/bin/sh", "sh -c tavvan"),
                                     proc(3, 2, "tavvan", "/home/u/bin/tavvan", "tavvan clean --run npm-cache")});
    // The last argument says whether pid 1 is the machine's init. With false it is an ordinary
    // process, so both the chain and the ancestor walk include it: 3, 2, 1.
    Classifier nested(VantorConfig::defaults(), inside, 3, {}, mine, false);
    EXPECT_EQ(nested.myAgent, 1);
    EXPECT_EQ(nested.selfChain, (std::unordered_set<std::int32_t>{3, 2, 1}));
    EXPECT_EQ(nested.agentAncestor(nested.readings.at(3)), 1);
    // The machine's init is never taken for an agent, whatever it is called.
    Classifier machine(VantorConfig::defaults(), inside, 3, {}, mine, true);
    EXPECT_EQ(machine.myAgent, std::nullopt);
    EXPECT_EQ(machine.agentAncestor(machine.readings.at(3)), std::nullopt);
}

TEST(Classifier, ConfiguredNamesAndMarkers) {
    // These lists take the place of the defaults, so "claude" is no longer an agent here. The
    // empty entries are there on purpose: an empty text equals the empty name of pid 15 and is
    // contained in any argument string, such as the one of pid 13.
    VantorConfig config{.agentCommands = {"mybot", ""},
                        .agentArgumentMarkers = {"mybot-cli", ""},
                        .aiApps = {"My App"},
                        .neverSuggest = {},
                        .projectRoots = std::nullopt};
    Classifier classifier(config,
                          table({proc(10, 1, "mybot", "/home/u/bin/mybot"), proc(11, 1, "claude", "/home/u/bin/claude"),
                                 proc(12, 1, "deno", "/usr/bin/deno", "deno run mybot-cli/main.ts"),
                                 proc(13, 1, "node", "/usr/bin/node", "node server.js"),
                                 proc(14, 1, "helper", "/Applications/my app.app/Contents/MacOS/helper"),
                                 proc(15, 1, "")}),
                          4242, {}, mine);
    // Pid 10 matches by name. Pid 12 matches by the marker in its arguments, which counts because
    // deno is an interpreter.
    EXPECT_EQ(classifier.agents, (std::unordered_set<std::int32_t>{10, 12}));
    // Configured app names are kept in lower case, so "My App" still matches the bundle "my
    // app.app" of pid 14.
    EXPECT_EQ(classifier.apps, (std::unordered_set<std::string>{"my app"}));
    EXPECT_TRUE(classifier.isAIApp(classifier.readings.at(14)));
    // Empty texts in the lists match nothing.
    EXPECT_FALSE(classifier.isAgentCLI(classifier.readings.at(13)));
    EXPECT_FALSE(classifier.isAgentCLI(classifier.readings.at(15)));
}

TEST(Classifier, AgentAncestor) {
    // Adds to the session a two-step descent from the agent, a process whose parent 9999 does not
    // exist, and two processes that are each other's parent. The last two must end the walk, not
    // hang or fail it.
    Classifier classifier(VantorConfig::defaults(),
                          table(session({proc(710, 700, "make", "/usr/bin/make"), proc(711, 710, "cc", "/usr/bin/cc"),
                                         proc(720, 9999, "lost", "/home/u/lost"), proc(730, 731, "a", "/home/u/a"),
                                         proc(731, 730, "b", "/home/u/b")})),
                          4242, {}, mine);
    auto ancestor = [&](std::int32_t pid) { return classifier.agentAncestor(classifier.readings.at(pid)); };
    // The walk goes from 711 to 710, which is no agent, and on to 700.
    EXPECT_EQ(ancestor(711), 700);
    EXPECT_EQ(ancestor(700), std::nullopt);  // its own chain holds no other agent
    EXPECT_EQ(ancestor(720), std::nullopt);  // parent missing from the table
    EXPECT_EQ(ancestor(730), std::nullopt);  // loop
    EXPECT_EQ(ancestor(1), std::nullopt);
}

TEST(Classifier, OwningBundle) {
    // Covers the sources of a bundle in turn: the process's own path, the responsible process and
    // the arguments. Pid 11 runs /bin/sh, which names no bundle, so the answer has to come from
    // pid 10.
    ProcessMap readings = table({
        proc(10, 1, "Claude", "/Applications/Claude.app/Contents/MacOS/Claude"),
        responsibleFor(proc(11, 10, "sh", "/bin/sh", "sh -c x"), 10),
        proc(12, 1, "java", "/usr/bin/java", "/opt/Tool.app/Contents/run /Other.app/x"),
        proc(13, 1, "x", "/home/u/Library/Developer/CoreSimulator/Devices/A/x"),
        responsibleFor(proc(14, 1, "y", "/Applications/Y.app/Contents/MacOS/y"), 99),
        proc(15, 1, "rg", "/usr/bin/rg", "rg foo"),
        proc(16, 1, "z", "relative/Z.app/z", "z"),
    });
    auto bundle = [&](std::int32_t pid) { return Classifier::owningBundle(readings.at(pid), readings); };
    EXPECT_EQ(bundle(10), "/Applications/Claude.app");
    EXPECT_EQ(bundle(11), "/Applications/Claude.app");  // through the responsible process
    EXPECT_EQ(bundle(12), "/opt/Tool.app");              // from the arguments, the first ".app/" only
    // This path has no ".app" folder at all. Processes of a simulated device share one fixed value
    // in place of a bundle path.
    EXPECT_EQ(bundle(13), Classifier::simulatorApp);
    EXPECT_EQ(bundle(14), "/Applications/Y.app");  // responsible process missing: its own path
    // Neither the path, the arguments nor the responsible process, here the process itself, names
    // a bundle, so the result is empty.
    EXPECT_EQ(bundle(15), std::nullopt);
    EXPECT_EQ(bundle(16), std::nullopt);  // only absolute paths count
}

}  // namespace classifierTest
