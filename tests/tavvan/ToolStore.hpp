#pragma once
// What the command tests share: a data directory of the test's own that the built tool is
// pointed at, fixture documents written with the core's own writers, and a stand-in AI
// agent the tool can be run under.

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "tavvan/RunTavvan.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tavvantest {

// Now, in whole seconds, so dates written in fixtures come back as the same numbers.
inline Date wholeNow() { return Clock::fromSecondsSince1970(std::floor(Clock::secondsSince1970(Clock::now()))); }

inline std::string seconds(Date date) { return std::to_string(static_cast<long long>(Clock::secondsSince1970(date))); }

class ToolStore {
public:
    ToolStore() { std::filesystem::create_directories(dir()); }

    std::filesystem::path dir() const { return folder_ / "store"; }
    std::filesystem::path bin() const { return folder_ / "bin"; }

    // The tool's environment: this data directory, and a PATH without xcrun unless a
    // stand-in was put into bin().
    std::map<std::string, std::string> env() const {
        return {{"TAVVAN_STORE_DIR", dir().string()}, {"PATH", bin().string() + ":/usr/bin:/bin"}};
    }

    Ran run(const std::vector<std::string>& arguments) const { return runTavvan(arguments, env()); }

    // The same run with a process named as an AI agent between this test and the tool.
    Ran runUnderAgent(const std::vector<std::string>& arguments) const {
        std::vector<std::string> withTool{TAVVAN_BINARY};
        withTool.insert(withTool.end(), arguments.begin(), arguments.end());
        return runTavvan(withTool, env(), agentScript());
    }

    void writeQueue(const std::vector<QueueTicket>& tickets) const {
        ASSERT_TRUE(Files::writeAtomically(JobQueue::queueURL(dir()), *Json::toJson(tickets, Json::Form::queue)));
    }

    // An executable script in bin() named `name`.
    std::string script(const std::string& name, const std::string& body) const {
        std::filesystem::create_directories(bin());
        const std::filesystem::path path = bin() / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    bool holds(const std::string& name) const { return std::filesystem::exists(dir() / name); }

private:
    // A shell script named as a known agent that runs its arguments as its child: the
    // kernel names the shell after the script, so the tool finds an agent above it.
    std::string agentScript() const {
        std::filesystem::create_directories(folder_ / "agent");
        const std::filesystem::path path = folder_ / "agent" / "claude";
        std::ofstream(path) << "#!/bin/sh\n\"$@\"\nexit $?\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    TestFolder folder_;
};

}  // namespace tavvantest
