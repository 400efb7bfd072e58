#include "TermCore/Connector/ConnectorFixture.hpp"

#include <gtest/gtest.h>

namespace RemotePathsTest {
namespace {

using namespace ConnectorFixture;
using Kind = RemotePaths::Refusal::Kind;
using namespace std::string_literals;

// The refusal of `given` for reading, or for a change with `change`; none when it passes.
std::optional<Kind> refusal(const RemotePaths& paths, const std::string& given, bool change = false) {
    try {
        if (change) paths.resolveForChange(given);
        else paths.resolve(given);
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
              "/etc/passwd is outside the folders allowed for Claude on this Mac (Tavrin Kelvane → Устройства и доступ).");
    EXPECT_EQ(text("~/.ssh/x"), "~/.ssh/x holds secrets (keys, tokens, passwords): the file tools never touch it.");
    // A NUL would end the path for the kernel: the refusal names the whole path, the NUL written out.
    EXPECT_EQ(text(h.home.string() + "/a.txt\0/../../etc/passwd"s),
              h.home.string() + "/a.txt\\0/../../etc/passwd is outside the folders allowed for Claude on this Mac "
                                "(Tavrin Kelvane → Устройства и доступ).");
    EXPECT_EQ(text("~/a\0b\n"s),
              "~/a\\0b\\n is outside the folders allowed for Claude on this Mac (Tavrin Kelvane → Устройства и доступ).");
}

TEST(RemotePaths, CredentialStoresAreSecretsAndStartingPlacesRefuseChangesWhileCommandsAreOff) {
    Home h;
    const RemotePaths off = h.paths({h.home.string()}, false);
    const RemotePaths on = h.paths({h.home.string()}, true);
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
        // The rest of the home's dot files and folders: program settings and data, and
        // with commands off places that start programs.
        {"~/.cargo/config.toml", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.profile", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.bashrc", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.BASHRC", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.bash_profile", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.zshrc", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.zprofile", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.inputrc", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.vim/plugin/x.vim", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.config/fish/functions/ls.fish", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.config/autostart/x.desktop", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.config/systemd/user/x.service", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.config/autostarted", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.local/bin/ls", Kind::programData, Kind::startsPrograms, Kind::programData},
        {"~/.", std::nullopt, std::nullopt, std::nullopt},
        {"~/snap/foo/common/x.json", Kind::programData, Kind::programData, Kind::programData},
        {"~/snap", Kind::programData, Kind::programData, Kind::programData},
        // ~/bin and the folders on PATH start programs by name; the entries there read.
        {"~/bin/ls", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/bin", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/bin/sub/x", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/binaries/x", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/tools/bin/ls", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/tools/bin", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/tools/../tools/bin/ls", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/fresh-tools/bin/ls", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/tools/bin/sub/x", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/tools/binaries", std::nullopt, std::nullopt, std::nullopt},
        {"~/relative/bin/x", std::nullopt, std::nullopt, std::nullopt},
        // A repository's own folder, wherever it lies.
        {"~/work/repo/.git/hooks/pre-commit", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/repo/.git/hooks", std::nullopt, Kind::startsPrograms, std::nullopt},
        {"~/work/repo/.git", std::nullopt, Kind::startsPrograms, std::nullopt},
        // A project's own copies of such names start nothing.
        {"~/work/dotfiles/.bashrc", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/.inputrc", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/repo/hooks/pre-commit", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/repo/.github/workflows/ci.yml", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/repo/.gitignore", std::nullopt, std::nullopt, std::nullopt},
        {"~/work/bin/ls", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(refusal(off, c.given), c.read);
        EXPECT_EQ(refusal(on, c.given), c.read);
        EXPECT_EQ(refusal(off, c.given, true), c.changeOff);
        EXPECT_EQ(refusal(on, c.given, true), c.changeOn);
    }
}

TEST(RemotePaths, TheOwnerAllowsAPlaceOfTheHomesProgramDataByAllowingItItself) {
    Home h;
    const std::string foo = (h.home / ".config/foo").string();
    const RemotePaths paths = h.paths({h.home.string(), foo, h.tools.string()});
    const RemotePaths fooOnly = h.paths({foo});
    EXPECT_EQ(paths.resolveForChange("~/.config/foo/settings.json").path, foo + "/settings.json");
    EXPECT_EQ(refusal(paths, "~/.config/foobar/x", true), Kind::startsPrograms);
    EXPECT_EQ(paths.resolve("~/.config/foo").path, foo);
    EXPECT_EQ(fooOnly.resolveForChange("~/.config/foo/sub/x").path, foo + "/sub/x");
    EXPECT_EQ(paths.resolveForChange(h.tools.string() + "/mine").path, h.tools.string() + "/mine");
    EXPECT_EQ(refusal(paths, "~/.config/foobar/x"), Kind::programData);
    EXPECT_EQ(refusal(paths, "~/.config/x"), Kind::programData);
    EXPECT_EQ(refusal(paths, "~/.config"), Kind::programData);
    // Allowing the home or a folder above the place is not allowing the place.
    EXPECT_EQ(refusal(h.paths({(h.home / ".config").string()}), "~/.config/x"), std::nullopt);
    EXPECT_EQ(refusal(h.paths({(h.home / "..").string()}), "~/.config/x"), Kind::programData);
    // Secrets stay secrets in an allowed place.
    const RemotePaths gh = h.paths({(h.home / ".config/gh").string(), (h.home / ".config/sub").string()});
    EXPECT_EQ(refusal(gh, "~/.config/gh/hosts.yml"), Kind::secret);
    EXPECT_EQ(refusal(gh, "~/.config/sub/.env"), Kind::secret);
}

TEST(RemotePaths, LinksAndDotsLeadToTheProgramDataTheyNameOnly) {
    Home h;
    put(h.home / ".inputrc", "ORIGINAL");
    put(h.home / "dotfiles/vimrc", "ORIGINAL");
    put(h.home / "dotfiles/nvim/init.vim", "ORIGINAL");
    put(h.home / "dotfiles/README.md", "readme");
    fs::create_directories(h.home / ".config");
    fs::create_symlink(h.home / ".inputrc", h.work / "rc");
    fs::create_symlink("dotfiles/vimrc", h.home / ".vimrc");
    fs::create_symlink("../dotfiles/nvim", h.home / ".config/nvim");
    fs::create_symlink(h.home / "dotfiles/gone", h.home / ".gone");
    const RemotePaths paths = h.paths({h.home.string()});
    const std::string root = "/proc/self/root";
    for (const std::string& given :
         std::vector<std::string>{"~/work/rc", "~/work/../.inputrc", "~/work/./../work/../.inputrc",
                                  root + h.home.string() + "/.inputrc", "~/dotfiles/vimrc", "~/.vimrc",
                                  "~/dotfiles/nvim/init.vim", "~/dotfiles/nvim/new.lua", "~/dotfiles/gone"}) {
        EXPECT_EQ(refusal(paths, given), Kind::programData) << given;
        EXPECT_EQ(refusal(paths, given, true), Kind::startsPrograms) << given;
    }
    EXPECT_EQ(refusal(paths, "~/dotfiles/README.md"), std::nullopt);
    EXPECT_EQ(refusal(paths, "~/dotfiles/README.md", true), std::nullopt);
}

TEST(RemotePaths, WithCommandsOffProgramsChangeOnlyInsideFoldersAllowedByName) {
    Home h;
    const std::string project = (h.home / "project").string();
    const std::string elsewhere = (h.home.parent_path() / "opt-tools").string();
    const RemotePaths byName = h.paths({h.home.string(), project, elsewhere});
    const RemotePaths aboveHome = h.paths({h.home.parent_path().string()});
    const RemotePaths commandsOn = h.paths({h.home.string()}, true);
    struct Case {
        const RemotePaths& paths;
        std::string path;
        std::optional<Kind> program;  // the item is or brings a program
        std::optional<Kind> plain;    // it is not
    } cases[] = {
        {byName, h.home.string() + "/go/bin/gopls", Kind::program, std::nullopt},
        {byName, h.home.string() + "/tools/run.sh", Kind::program, std::nullopt},
        {byName, h.home.string() + "/projectile/run.sh", Kind::program, std::nullopt},
        {byName, project + "/build.sh", std::nullopt, std::nullopt},
        {byName, project + "/ci/deep/build.sh", std::nullopt, std::nullopt},
        {byName, elsewhere + "/bin/tool", std::nullopt, std::nullopt},
        // The places that start programs stay refused whatever the item is.
        {byName, h.in("tools/bin/ls"), Kind::startsPrograms, Kind::startsPrograms},
        {byName, h.home.string() + "/bin/ls", Kind::startsPrograms, Kind::startsPrograms},
        // A folder above the home allows the home whole.
        {aboveHome, project + "/build.sh", Kind::program, std::nullopt},
        {aboveHome, elsewhere + "/bin/tool", Kind::program, std::nullopt},
        {commandsOn, h.home.string() + "/go/bin/gopls", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.paths.changeRefusal(c.path, RemotePaths::Change::path, [] { return true; }), c.program);
        EXPECT_EQ(c.paths.changeRefusal(c.path, RemotePaths::Change::path, [] { return false; }), c.plain);
        EXPECT_EQ(c.paths.changeRefusal(c.path, RemotePaths::Change::path), c.plain);
    }
    // Inside a folder allowed by name the item is never looked at.
    EXPECT_EQ(byName.changeRefusal(project + "/tree", RemotePaths::Change::tree, [] {
        ADD_FAILURE() << "looked at";
        return true;
    }), std::nullopt);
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
