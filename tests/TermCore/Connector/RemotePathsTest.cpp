#include "TermCore/Connector/ConnectorFixture.hpp"

#include <gtest/gtest.h>

namespace RemotePathsTest {
namespace {

using namespace ConnectorFixture;
using Kind = RemotePaths::Refusal::Kind;

std::optional<Kind> refusal(const RemotePaths& paths, const std::string& given) {
    try {
        paths.resolve(given);
        return std::nullopt;
    } catch (const RemotePaths::Refusal& r) {
        return r.kind;
    }
}

TEST(RemotePaths, ChecksAbsoluteInsideAndNotSecretInThatOrder) {
    Home h;
    put(h.work / "app/main.c", "x");
    put(h.work / ".env.local", "A=1");
    put(h.work / "cert.pem", "x");
    fs::create_symlink(h.outside, h.work / "out");
    fs::create_directories(h.work.parent_path() / "workshop");
    const RemotePaths home = h.paths({h.home.string()});
    const RemotePaths work = h.paths({"~/work"});
    struct Case {
        const RemotePaths& paths;
        std::string given;
        std::optional<Kind> expected;
    } cases[] = {
        {work, "~/work/app/main.c", std::nullopt},
        {work, h.in("new/sub/file.txt"), std::nullopt},
        {work, h.in("app/../app/./main.c"), std::nullopt},
        {work, "work/app/main.c", Kind::relative},
        {work, "", Kind::relative},
        // Letter case is the file system's: another spelling is another folder.
        {work, (h.home / "WORK/app").string(), Kind::outside},
        {work, (h.home / "workshop").string(), Kind::outside},
        {work, h.in("../outside/canary.txt"), Kind::outside},
        {work, h.in("out/canary.txt"), Kind::outside},
        {work, "~/.ssh/id_ed25519", Kind::outside},
        // The same file spelled through the kernel's root link is the same file.
        {work, std::string("/proc/self/root") + h.in("app/main.c"), std::nullopt},
        {work, std::string("/proc/self/root") + (h.home / ".ssh/id_ed25519").string(), Kind::outside},
        {work, "/proc/self/cwd", Kind::outside},
        {work, h.in("app/main.c") + std::string("\0/../../outside", 15), Kind::outside},
        {work, h.in(".env.local"), Kind::secret},
        {work, h.in("cert.pem"), Kind::secret},
        {home, "~/.ssh/config", Kind::secret},
        {home, "~/.SSH/config", Kind::secret},
        {home, h.remote.string() + "/claude-grants.json", Kind::secret},
        {home, "~/.local/share/TavrinVantor/actions.jsonl", Kind::secret},
        {home, "~/.mozilla/firefox/x", Kind::secret},
        {home, "~/.config/BraveSoftware/y", Kind::secret},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.paths, c.given), c.expected) << c.given;
}

TEST(RemotePaths, RefusalTextsNameThePathAsGiven) {
    Home h;
    const RemotePaths paths = h.paths({h.home.string()});
    auto text = [&](const std::string& given) {
        try {
            paths.resolve(given);
        } catch (const RemotePaths::Refusal& r) {
            return std::string(r.what());
        }
        return std::string();
    };
    EXPECT_EQ(text("Projects/app"), "Give an absolute path (or one starting with ~): Projects/app");
    EXPECT_EQ(text("/etc/passwd"),
              "/etc/passwd is outside the folders allowed for Claude on this Mac (Tavrin Kelvane → Access from iPhone and Mac).");
    EXPECT_EQ(text("~/.ssh/x"), "~/.ssh/x holds secrets (keys, tokens, passwords): the file tools never touch it.");
}

TEST(RemotePaths, TheRootAndTheKernelsTreesAreNeverAllowedFolders) {
    Home h;
    for (const std::vector<std::string>& folders :
         std::vector<std::vector<std::string>>{{"/"}, {""}, {"/proc"}, {"/proc/self/root"}, {"/sys/kernel"}, {"/dev"}, {"relative"}}) {
        const RemotePaths paths = h.paths(folders);
        EXPECT_TRUE(paths.folders().empty()) << folders.front();
        EXPECT_EQ(refusal(paths, "/etc/hostname"), Kind::outside);
    }
}

TEST(RemotePaths, ALinkedAllowedFolderStandsForItsTarget) {
    Home h;
    fs::create_symlink(h.work, h.home / "link");
    put(h.work / "a.txt", "a");
    const RemotePaths paths = h.paths({(h.home / "link").string()});
    ASSERT_EQ(paths.folders(), std::vector<std::string>{h.work.string()});
    EXPECT_EQ(paths.resolve((h.home / "link/a.txt").string()).path, h.in("a.txt"));
    const RemotePaths::Place place = paths.resolve(h.in("a.txt"));
    EXPECT_EQ(place.folder, h.work.string());
    EXPECT_EQ(place.rest, "a.txt");
}

}  // namespace
}  // namespace RemotePathsTest
