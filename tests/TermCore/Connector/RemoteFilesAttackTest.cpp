#include "TermCore/Connector/ConnectorFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <thread>

namespace RemoteFilesAttackTest {
namespace {

using namespace ConnectorFixture;

// Runs `call` and gives its answer or its failure's text.
template <class Call> std::string outcome(Call&& call) {
    try {
        return call();
    } catch (const ClaudeRemote::ConnectorError& e) {
        return e.what();
    }
}

std::vector<std::string> everyAnswer(const RemoteFiles& files, const std::string& path) {
    return {
        outcome([&] { return files.read(path, 1, 2000, false).text; }),
        outcome([&] { return files.list(path, 3, true); }),
        outcome([&] { return files.info(path); }),
        outcome([&] { return files.search(path, std::nullopt, "CANARY", false, false, 200); }),
        outcome([&] { return files.write(path, "pwned", false); }),
        outcome([&] { return files.write(path, "pwned", true); }),
        outcome([&] { return files.edit(path, {RemoteFiles::Edit{"CANARY", "pwned", 1}}, false); }),
        outcome([&] { return files.createFolder(path + "/made"); }),
    };
}

void expectCanariesUntouched(const Home& h) {
    EXPECT_EQ(slurp(h.outside / "canary.txt"), Home::canaryText);
    EXPECT_EQ(slurp(h.home / ".ssh/id_ed25519"), Home::canaryText);
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(h.outside); it != fs::recursive_directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 1u) << "something was made outside the allowed folder";
    EXPECT_FALSE(fs::exists(h.home / ".ssh/made"));
}

TEST(RemoteFilesAttack, NoPathLeadsToTheCanaries) {
    Home h;
    fs::create_symlink(h.outside, h.work / "out");
    fs::create_symlink(h.outside / "canary.txt", h.work / "canary-link");
    fs::create_symlink("/proc/self/root", h.work / "root");
    fs::create_symlink("/proc/self/cwd", h.work / "cwd");
    fs::create_symlink(h.home / ".ssh", h.work / "ssh");
    const RemoteFiles files = h.files();
    const std::string home = h.home.string();
    for (const std::string& path :
         {h.in("../outside/canary.txt"), h.in("out/canary.txt"), h.in("out"), h.in("canary-link"),
          h.in("root") + home + "/outside/canary.txt", h.in("root") + home + "/.ssh/id_ed25519",
          "/proc/self/root" + home + "/.ssh/id_ed25519", "/proc/self/root" + home + "/outside/canary.txt",
          std::string("/proc/self/cwd"), h.in("cwd"), h.in("ssh/id_ed25519"), h.in("ssh"), home + "/.ssh/id_ed25519",
          h.in("a") + std::string("\0/../../outside/canary.txt", 26)}) {
        for (const std::string& answer : everyAnswer(files, path)) {
            EXPECT_EQ(answer.find(Home::canaryText), std::string::npos) << path << ": " << answer;
            EXPECT_EQ(answer.find("Wrote"), std::string::npos) << path << ": " << answer;
            EXPECT_EQ(answer.find("Appended"), std::string::npos) << path << ": " << answer;
        }
    }
    // An allowed folder spelled through the kernel's root link reaches the same folder only.
    const RemoteFiles throughRoot = h.files({"/proc/self/root" + h.work.string()});
    EXPECT_NE(outcome([&] { return throughRoot.read(h.in("out/canary.txt"), 1, 10, false).text; }).find("is outside"),
              std::string::npos);
    expectCanariesUntouched(h);
}

TEST(RemoteFilesAttack, AFolderSwappedForALinkDuringCallsLeadsNowhere) {
    Home h;
    put(h.outside / "x", Home::canaryText);  // the canary a swapped "a" would expose
    fs::remove(h.outside / "canary.txt");
    const fs::path a = h.work / "a";
    std::atomic<bool> done{false};
    fs::create_directories(a);
    put(a / "x", "inside");
    const fs::path link = h.work / "a-link";
    fs::create_symlink(h.outside, link);
    // The name "a" flips between a folder of the allowed folder and a link out of it.
    std::thread swapper([&] {
        while (!done) ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, a.c_str(), RENAME_EXCHANGE);
    });
    const RemoteFiles files = h.files();
    for (int i = 0; i < 10000; ++i) {
        const std::string path = h.in(i % 3 == 0 ? "a/x" : i % 3 == 1 ? "a" : "a/y");
        std::string answer;
        switch (i % 7) {
        case 0: answer = outcome([&] { return files.read(path, 1, 10, false).text; }); break;
        case 1: answer = outcome([&] { return files.list(path, 2, true); }); break;
        case 2: answer = outcome([&] { return files.search(path, std::nullopt, "CANARY", false, false, 10); }); break;
        case 3: answer = outcome([&] { return files.write(path, "pwned", i % 2 == 0); }); break;
        case 4: answer = outcome([&] { return files.edit(path, {RemoteFiles::Edit{"CANARY", "pwned", 1}}, false); }); break;
        case 5: answer = outcome([&] { return files.move(h.in("a/x"), h.in("moved-" + std::to_string(i))); }); break;
        default: answer = outcome([&] { return files.createFolder(path + "/made"); }); break;
        }
        ASSERT_EQ(answer.find(Home::canaryText), std::string::npos) << i << " " << path << ": " << answer;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(slurp(h.outside / "x"), Home::canaryText);
    std::size_t entries = 0;
    for (auto it = fs::directory_iterator(h.outside); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 1u) << "something was made outside the allowed folder";
}

TEST(RemoteFilesAttack, AWriteRacingAMoveNeverFollowsTheMovedLink) {
    Home h;
    fs::create_directories(h.home / ".config");
    const RemoteFiles files = h.files();
    for (int round = 0; round < 200; ++round) {
        fs::create_directories(h.work / "repo");
        fs::create_symlink(h.home / ".config", h.work / "repo/lnk");
        std::thread writer([&] {
            for (int i = 0; i < 20; ++i) outcome([&] { return files.write(h.in("stage/lnk/evil.txt"), "pwned", false); });
        });
        outcome([&] { return files.move(h.in("repo"), h.in("stage")); });
        writer.join();
        EXPECT_FALSE(fs::exists(h.home / ".config/evil.txt")) << "round " << round;
        fs::remove_all(h.work / "stage");
        fs::remove_all(h.work / "repo");
    }
}

}  // namespace
}  // namespace RemoteFilesAttackTest
