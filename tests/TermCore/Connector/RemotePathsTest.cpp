#include "TermCore/Connector/ConnectorFixture.hpp"

#include <gtest/gtest.h>

namespace RemotePathsTest {
namespace {

using namespace ConnectorFixture;
using Kind = RemotePaths::Refusal::Kind;
using namespace std::string_literals;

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
    // A NUL would end the path for the kernel: the refusal names the whole path, the NUL written out.
    EXPECT_EQ(text(h.home.string() + "/a.txt\0/../../etc/passwd"s),
              h.home.string() + "/a.txt\\0/../../etc/passwd is outside the folders allowed for Claude on this Mac "
                                "(Tavrin Kelvane → Access from iPhone and Mac).");
    EXPECT_EQ(text("~/a\0b\n"s),
              "~/a\\0b\\n is outside the folders allowed for Claude on this Mac (Tavrin Kelvane → Access from iPhone and Mac).");
}

TEST(RemotePaths, CredentialStoresAreSecretsAndStartingPlacesRefuseChangesWhileCommandsAreOff) {
    Home h;
    const RemotePaths off = h.paths({h.home.string()}, false);
    const RemotePaths on = h.paths({h.home.string()}, true);
    auto changeRefusal = [](const RemotePaths& paths, const std::string& given) -> std::optional<Kind> {
        try {
            paths.resolveForChange(given);
            return std::nullopt;
        } catch (const RemotePaths::Refusal& r) {
            return r.kind;
        }
    };
    struct Case {
        std::string given;
        std::optional<Kind> read;       // resolve, whatever the switches
        std::optional<Kind> changeOff;  // resolveForChange with commands off
        std::optional<Kind> changeOn;   // and with commands on
    };
    const Case cases[] = {
        {"~/.config/git/credentials", Kind::secret, Kind::secret, Kind::secret},
        {"~/.cargo/credentials.toml", Kind::secret, Kind::secret, Kind::secret},
        {"~/.config/gcloud/legacy_credentials/x/adc.json", Kind::secret, Kind::secret, Kind::secret},
        {"~/.azure/accessTokens.json", Kind::secret, Kind::secret, Kind::secret},
        {"~/.vault-token", Kind::secret, Kind::secret, Kind::secret},
        {"~/.pgpass", Kind::secret, Kind::secret, Kind::secret},
        {"~/.config/rclone/rclone.conf", Kind::secret, Kind::secret, Kind::secret},
        {"~/.terraform.d/credentials.tfrc.json", Kind::secret, Kind::secret, Kind::secret},
        {"~/.bash_history", Kind::secret, Kind::secret, Kind::secret},
        {"~/.netrc", Kind::secret, Kind::secret, Kind::secret},
        {"~/.npmrc", Kind::secret, Kind::secret, Kind::secret},
        {"~/.pypirc", Kind::secret, Kind::secret, Kind::secret},
        {"~/.m2/settings.xml", Kind::secret, Kind::secret, Kind::secret},
        {"~/.gradle/gradle.properties", Kind::secret, Kind::secret, Kind::secret},
        {"~/.my.cnf", Kind::secret, Kind::secret, Kind::secret},
        {"~/.config/hub", Kind::secret, Kind::secret, Kind::secret},
        {"~/.zsh_history", Kind::secret, Kind::secret, Kind::secret},
        {"~/.local/share/fish/fish_history", Kind::secret, Kind::secret, Kind::secret},
        {"~/.psql_history", Kind::secret, Kind::secret, Kind::secret},
        {"~/.mysql_history", Kind::secret, Kind::secret, Kind::secret},
        {"~/.cargo/config.toml", std::nullopt, std::nullopt, std::nullopt},
        // Shell start files, git's folders, the desktop's autostart and the user's services.
        {"~/.profile", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.bashrc", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.BASHRC", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.bash_profile", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.zshrc", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.zprofile", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.config/fish/functions/ls.fish", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/repo/.git/hooks/pre-commit", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/repo/.git/hooks", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/repo/.git", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.config/autostart/x.desktop", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/.config/systemd/user/x.service", std::nullopt, Kind::startsPrograms, std::nullopt},
        // A project's own copies of such names start nothing.
        {"~/work/dotfiles/.bashrc", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/repo/hooks/pre-commit", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/repo/.github/workflows/ci.yml", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/repo/.gitignore", std::nullopt, std::nullopt, std::nullopt},
        {"~/.config/autostarted", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(refusal(off, c.given), c.read);
        EXPECT_EQ(refusal(on, c.given), c.read);
        EXPECT_EQ(changeRefusal(off, c.given), c.changeOff);
        EXPECT_EQ(changeRefusal(on, c.given), c.changeOn);
    }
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
