/*
 * Checks the text that explains why a process was put in its category. Most of it runs on a
 * hand-written table, where the wording can be compared in full, including the marks for absent
 * values. The last test reads the running system instead, so it can compare just the parts that do
 * not depend on how the tests were started.
 */
#include "VantorCore/Config/Classifier.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace classifierExplainTest {
namespace {

ProcessReading proc(std::int32_t pid, std::int32_t ppid, std::string name, std::string path, std::string arguments) {
    ProcessReading r;
    r.pid = pid;
    r.ppid = ppid;
    r.uid = 1000;
    r.name = name;
    r.commandName = name;
    r.path = std::move(path);
    r.arguments = std::move(arguments);
    // Without a space the search returns npos, and the whole text becomes argument zero.
    r.argumentZero = r.arguments.substr(0, r.arguments.find(' '));
    r.responsiblePid = pid;
    return r;
}

// The classifier runs as pid 721, whose parents are 720 and then the agent 700. That is why the
// expected texts name 700 as "my agent" even for processes outside that agent's tree.
Classifier fixture() {
    ProcessMap readings;
    for (ProcessReading r : {
             proc(600, 1, "bash", "/usr/bin/bash", "bash"),
             proc(700, 600, "claude", "/home/u/.local/bin/claude", "claude --resume"),
             proc(710, 700, "node", "/usr/bin/node", "node /home/u/mcp/server.js"),
             proc(720, 700, "zsh", "/usr/bin/zsh", "zsh -c tavvan"),
             proc(721, 720, "tavvan", "/home/u/bin/tavvan", "tavvan explain 800"),
             proc(800, 1, "pytest", "/home/u/venv/bin/pytest", "pytest -x"),
             proc(900, 1, "Claude", "/Applications/Claude.app/Contents/MacOS/Claude", ""),
         }) {
        readings[r.pid] = r;
    }
    // Has to follow the loop, which would otherwise overwrite it. An unknown responsible pid is
    // printed with "?" in place of a path.
    readings[800].responsiblePid = 4444;  // not in the table
    return Classifier(VantorConfig::defaults(), std::move(readings), 721, {}, 1000);
}

}  // namespace

TEST(ClassifierExplain, LinesForOneProcess) {
    Classifier classifier = fixture();
    // The path names a plain interpreter; it is "mcp" in the arguments, together with the parent
    // 700, that makes this infrastructure.
    EXPECT_EQ(Classifier::explain(710, classifier),
              "node pid 710 ppid 700 uid 1000\n"
              "path: /usr/bin/node\n"
              "args: node /home/u/mcp/server.js\n"
              "responsible: 710 /usr/bin/node\n"
              "owning bundle: -\n"
              "agent CLI: false, AI app: false, agent ancestor: 700\n"
              "→ ai_infra (agent 700); my agent: 700");
    // Empty arguments leave the label with its trailing space, and the bundle is the path cut
    // after ".app".
    EXPECT_EQ(Classifier::explain(900, classifier),
              "Claude pid 900 ppid 1 uid 1000\n"
              "path: /Applications/Claude.app/Contents/MacOS/Claude\n"
              "args: \n"
              "responsible: 900 /Applications/Claude.app/Contents/MacOS/Claude\n"
              "owning bundle: /Applications/Claude.app\n"
              "agent CLI: false, AI app: true, agent ancestor: -\n"
              "→ ai_agent; my agent: 700");
    // Explain classifies without a remembered agent, so a re-parented job is no task.
    EXPECT_EQ(Classifier::explain(800, classifier),
              "pytest pid 800 ppid 1 uid 1000\n"
              "path: /home/u/venv/bin/pytest\n"
              "args: pytest -x\n"
              "responsible: 4444 ?\n"
              "owning bundle: -\n"
              "agent CLI: false, AI app: false, agent ancestor: -\n"
              "→ user_app; my agent: 700");
}

TEST(ClassifierExplain, MissingPid) {
    Classifier classifier = fixture();
    EXPECT_EQ(Classifier::explain(12345, classifier), "no such pid");
    // The live table: a pid above the kernel's limit never exists.
    EXPECT_EQ(Classifier::explain(0x7fffffff), "no such pid");
}

TEST(ClassifierExplain, LiveProcess) {
    // Uses the real process table, so name, path and parents vary; the pids from the system calls
    // are what can be compared.
    std::string text = Classifier::explain(::getpid());
    std::string firstLine = text.substr(0, text.find('\n'));
    EXPECT_NE(firstLine.find(" pid " + std::to_string(::getpid()) + " ppid " + std::to_string(::getppid())),
              std::string::npos)
        << text;
    // This process is the classifying one, so it is in its own chain.
    std::string lastLine = text.substr(text.rfind('\n') + 1);
    // Both results are accepted, as the outcome depends on what started the tests.
    EXPECT_TRUE(lastLine.rfind("→ ai_infra", 0) == 0 || lastLine.rfind("→ ai_agent", 0) == 0) << text;
}

}  // namespace classifierExplainTest
