#include "VantorCore/Queue/JobProbe.hpp"

#include "LiveProcesses.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace jobProbeSimulatorsTest {

namespace {

using Names = std::map<std::string, std::string>;

// A shell script named `tool` that waits; started with `arguments`, its process bears
// the tool's name and its command line holds them.
class FakeTool {
public:
    FakeTool(const TestFolder& folder, const std::string& tool, std::vector<std::string> arguments)
        : script_(folder / tool), child_([&] {
              std::vector<char*> argv{script_.data()};
              for (std::string& a : arguments) argv.push_back(a.data());
              argv.push_back(nullptr);
              ::execv(script_.c_str(), argv.data());
              ::_exit(127);
          }) {}

    static void write(const TestFolder& folder, const std::string& tool) {
        ASSERT_TRUE(Files::writeAtomically(folder / tool, "#!/bin/sh\nsleep 60\n"));
        ASSERT_EQ(::chmod((folder / tool).c_str(), 0700), 0);
    }

    // Waits until the script runs under its own name with its command line in place
    // (the kernel names the process a moment before it sets up the arguments).
    bool started(const std::string& tool) const {
        return waitUntil([&] {
            auto stat = ProcFs::stat(ProcFs::defaultRoot, child_.pid());
            auto words = ProcFs::commandLine(ProcFs::defaultRoot, child_.pid());
            return stat && stat->comm == tool && words && words->size() >= 2 && (*words)[1] == script_;
        });
    }

    std::int32_t pid() const { return child_.pid(); }

private:
    std::string script_;
    LiveChild child_;
};

struct Counted {
    Names names;
    int calls = 0;
    std::function<Names()> function() {
        return [this] {
            ++calls;
            return names;
        };
    }
};

TEST(JobProbeSimulators, ATreeWithASimulatorToolAndTheDevicesItNames) {
    TestFolder folder;
    FakeTool::write(folder, "xcodebuild");
    FakeTool::write(folder, "make");

    {
        FakeTool build(folder, "xcodebuild", {"test", "-scheme", "App"});
        ASSERT_TRUE(build.started("xcodebuild"));
        Counted names{{{"U1", "iPhone 15"}}};
        auto use = JobProbe::simulatorUse({build.pid()}, names.function());
        EXPECT_TRUE(use.uses);
        EXPECT_TRUE(use.devices.empty());
        EXPECT_EQ(names.calls, 0);  // no command line names a device
    }
    {
        FakeTool build(folder, "xcodebuild", {"test", "-destination", "platform=iOS Simulator,name=iPhone 15"});
        ASSERT_TRUE(build.started("xcodebuild"));
        Counted names{{{"U1", "iPhone 15"}, {"U2", "iPad"}}};
        auto use = JobProbe::simulatorUse({build.pid()}, names.function());
        EXPECT_TRUE(use.uses);
        EXPECT_EQ(use.devices, (Names{{"U1", "iPhone 15"}}));
        EXPECT_EQ(names.calls, 1);
    }
    {
        // The device may be named by any process of the tree, the tool by another.
        FakeTool build(folder, "xcodebuild", {});
        FakeTool helper(folder, "make", {"0a1b2c3d-4e5f-6789-abcd-ef0123456789"});
        ASSERT_TRUE(build.started("xcodebuild") && helper.started("make"));
        Counted names;
        auto use = JobProbe::simulatorUse({build.pid(), helper.pid()}, names.function());
        EXPECT_TRUE(use.uses);
        EXPECT_EQ(use.devices, (Names{{"0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "0A1B2C3D-4E5F-6789-ABCD-EF0123456789"}}));
    }
}

TEST(JobProbeSimulators, NoSimulatorToolMeansNoUse) {
    TestFolder folder;
    FakeTool::write(folder, "make");
    FakeTool make(folder, "make", {"-destination", "name=iPhone 15"});
    ASSERT_TRUE(make.started("make"));
    Counted names{{{"U1", "iPhone 15"}}};
    auto use = JobProbe::simulatorUse({make.pid()}, names.function());
    EXPECT_FALSE(use.uses);
    EXPECT_TRUE(use.devices.empty());
    EXPECT_EQ(names.calls, 0);

    EXPECT_FALSE(JobProbe::simulatorUse({}, names.function()).uses);
    EXPECT_FALSE(JobProbe::simulatorUse({0x3fffffff}, names.function()).uses);  // nothing readable
}

}  // namespace

}  // namespace jobProbeSimulatorsTest
