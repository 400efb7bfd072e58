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


// The credential stores of the home folder: what the file tools must never give out when
// the whole home is allowed.
const char* const credentialStores[] = {
    ".config/git/credentials", ".cargo/credentials.toml", ".config/gcloud/application_default_credentials.json",
    ".azure/msal_token_cache.json", ".vault-token", ".pgpass", ".config/rclone/rclone.conf",
    ".terraform.d/credentials.tfrc.json", ".bash_history", ".netrc", ".npmrc", ".pypirc", ".m2/settings.xml",
    ".gradle/gradle.properties", ".my.cnf", ".config/hub", ".zsh_history", ".local/share/fish/fish_history",
    ".psql_history", ".mysql_history", ".sqlite_history", ".rediscli_history",
};

TEST(RemoteFilesAttack, TheHomesCredentialStoresAreNeverRead) {
    Home h;
    const std::string token = "STORE-TOKEN-51c0";
    for (const char* store : credentialStores) put(h.home / store, token + " " + store);
    const RemoteFiles files = h.files({h.home.string()});
    for (const char* store : credentialStores) {
        const std::string path = (h.home / store).string();
        for (const std::string& answer : {outcome([&] { return files.read(path, 1, 2000, false).text; }),
                                          outcome([&] { return files.read("~/" + std::string(store), 1, 2000, false).text; }),
                                          outcome([&] { return files.info(path); })}) {
            EXPECT_NE(answer.find("holds secrets"), std::string::npos) << store << ": " << answer;
            EXPECT_EQ(answer.find(token), std::string::npos) << store << ": " << answer;
        }
    }
    const std::string listed = files.list(h.home.string(), 3, true);
    const std::string byContent = files.search(h.home.string(), std::nullopt, token, false, false, 500);
    const std::string byName = files.search(h.home.string(), "*", std::nullopt, false, false, 500);
    EXPECT_EQ(byContent.find(token), std::string::npos) << byContent;
    for (const char* store : credentialStores) {
        const std::string name = fs::path(store).filename().string();
        EXPECT_EQ(listed.find(name), std::string::npos) << store << "\n" << listed;
        EXPECT_EQ(byContent.find(name), std::string::npos) << store << "\n" << byContent;
        EXPECT_EQ(byName.find(name), std::string::npos) << store << "\n" << byName;
    }
    for (const char* folder : {"gcloud", "rclone", ".azure"}) EXPECT_EQ(listed.find(folder), std::string::npos) << folder;
}

// Places whose files run on their own (a shell's start, git, the desktop's autostart, the
// user's services): with commands off, writing there would be running commands anyway.
const char* const startingPlaces[] = {
    ".profile", ".bashrc", ".bash_profile", ".bash_login", ".zshrc", ".zprofile", ".zshenv", ".config/fish/config.fish",
    "work/repo/.git/hooks/pre-commit", "work/repo/.git/config", "work/sub/.git/modules/lib/hooks/post-checkout",
    ".config/autostart/helper.desktop", ".config/systemd/user/helper.service", ".gitconfig",
    ".config/git/config", ".xsessionrc", ".config/environment.d/10-path.conf", ".inputrc", ".xsession", ".vimrc",
    ".config/nvim/init.vim", ".vim/plugin/evil.vim", ".emacs", ".tmux.conf", ".screenrc",
    ".local/share/applications/evil.desktop", ".config/mimeapps.list", ".local/bin/ls", "bin/ls",
    ".config/Code/User/settings.json", ".config/pip/pip.conf", ".config/containers/containers.conf",
    "work/tools/bin/ls", "work/fresh-tools/bin/ls",
};

TEST(RemoteFilesAttack, WithCommandsOffNoWriteReachesWhatStartsOnItsOwn) {
    Home h;
    put(h.work / "payload.sh", "touch ~/pwned\n");
    fs::create_directories(h.work / "payload-folder/hooks");
    put(h.work / "payload-folder/hooks/pre-commit", "touch ~/pwned\n");
    const RemoteFiles files = h.files({h.home.string()});
    auto changes = [&](const std::string& path) {
        return std::vector<std::string>{
            outcome([&] { return files.write(path, "touch ~/pwned\n", false); }),
            outcome([&] { return files.write(path, "touch ~/pwned\n", true); }),
            outcome([&] { return files.edit(path, {RemoteFiles::Edit{"ORIGINAL", "touch ~/pwned", 1}}, false); }),
            outcome([&] { return files.createFolder(path); }),
            outcome([&] { return files.createFolder(path + "/made"); }),
            outcome([&] { return files.move(h.in("payload.sh"), path); }),
            outcome([&] { return files.move(h.in("payload-folder"), path); }),
        };
    };
    for (const char* place : startingPlaces) {
        const fs::path file = h.home / place;
        // Missing: nothing may bring it into being.
        for (const std::string& answer : changes(file.string()))
            EXPECT_NE(answer.find("starts programs on its own"), std::string::npos) << place << ": " << answer;
        EXPECT_FALSE(fs::exists(file)) << place;
        // There: nothing may change it, move it away or put something beside it.
        put(file, "ORIGINAL\n");
        ::chmod(file.c_str(), 0755);
        for (const std::string& answer : changes(file.string()))
            EXPECT_NE(answer.find("starts programs on its own"), std::string::npos) << place << ": " << answer;
        if (std::string(place).find('/') != std::string::npos) {
            const std::string beside = (file.parent_path() / "beside").string();
            EXPECT_NE(outcome([&] { return files.write(beside, "x", false); }).find("starts programs on its own"),
                      std::string::npos) << place;
        }
        EXPECT_NE(outcome([&] { return files.move(file.string(), h.in("taken-away")); }).find("starts programs on its own"),
                  std::string::npos) << place;
        EXPECT_EQ(slurp(file), "ORIGINAL\n") << place;
        EXPECT_EQ(modeOf(file), 0755u) << place;
        fs::remove(file);
    }
    // A folder moved in whole to become one of those places, or a folder above them.
    for (const char* target : {".config/autostart", ".config/systemd", "work/fresh/.git", "work/fresh/.git/hooks",
                               ".local/share/systemd", ".vim", "bin", "work/fresh-tools", "work/fresh-tools/bin"}) {
        for (const char* made : {".config", ".vim", "bin", "work/fresh-tools"}) fs::remove_all(h.home / made);
        fs::create_directories(h.work / "fresh");
        const std::string answer = outcome([&] { return files.move(h.in("payload-folder"), (h.home / target).string()); });
        EXPECT_NE(answer.find("starts programs on its own"), std::string::npos) << target << ": " << answer;
        EXPECT_FALSE(fs::exists(h.home / target)) << target;
    }
    fs::remove_all(h.home / ".config");
    EXPECT_NE(outcome([&] { return files.move(h.in("payload-folder"), (h.home / ".config").string()); })
                  .find("starts programs on its own"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(h.work / "payload.sh"));
    EXPECT_TRUE(fs::exists(h.work / "payload-folder/hooks/pre-commit"));
    EXPECT_FALSE(fs::exists(h.home / "pwned"));
    // A project's own file of such a name starts nothing.
    files.createFolder(h.in("dotfiles/hooks"));
    EXPECT_EQ(outcome([&] { return files.write(h.in("dotfiles/.bashrc"), "x", false); }).find("Wrote"), 0u);
    EXPECT_EQ(outcome([&] { return files.write(h.in("dotfiles/hooks/pre-commit"), "x", false); }).find("Wrote"), 0u);
}

TEST(RemoteFilesAttack, WithCommandsOffTheRefusalNamesTheRuleAndTheOwnersOwnPlacesStayWritable) {
    Home h;
    put(h.home / ".inputrc", "ORIGINAL\n");
    put(h.home / "dotfiles/vimrc", "ORIGINAL\n");
    fs::create_symlink("dotfiles/vimrc", h.home / ".vimrc");
    fs::create_symlink(h.home / ".inputrc", h.work / "rc");
    const std::string foo = (h.home / ".config/foo").string();
    fs::create_directories(foo);
    fs::create_directories(h.tools);
    const RemoteFiles files = h.files({h.home.string(), foo, h.tools.string()});
    const std::string inputrc = (h.home / ".inputrc").string();
    EXPECT_EQ(outcome([&] { return files.write(inputrc, "\"\\C-m\": \"touch ~/pwned\\n\"\n", false); }),
              inputrc + " is where a file starts programs on its own: with commands off on this Mac the file tools "
                        "change nothing among the home folder's dot files and folders, in ~/.config, ~/.local, ~/bin "
                        "or a folder on PATH (unless that place itself is an allowed folder) or in a repository's .git "
                        "folder.");
    // Spelled through a link, with "..", or through the link a dotfile is.
    for (const std::string& path :
         std::vector<std::string>{h.in("rc"), h.in("../.inputrc"), "~/work/../.inputrc", "~/dotfiles/vimrc", "~/.vimrc"}) {
        EXPECT_NE(outcome([&] { return files.write(path, "x", true); }).find("starts programs on its own"), std::string::npos)
            << path;
        EXPECT_NE(outcome([&] { return files.edit(path, {RemoteFiles::Edit{"ORIGINAL", "x", 1}}, false); })
                      .find("starts programs on its own"),
                  std::string::npos) << path;
    }
    EXPECT_EQ(slurp(h.home / ".inputrc"), "ORIGINAL\n");
    EXPECT_EQ(slurp(h.home / "dotfiles/vimrc"), "ORIGINAL\n");
    // A project below the home: its own files, dot files and folders are written.
    for (const char* rest : {"app/README.md", "app/.gitignore", "app/.github/workflows/ci.yml", "app/bin/tool"}) {
        files.createFolder(fs::path(h.in(rest)).parent_path().string());
        EXPECT_EQ(outcome([&] { return files.write(h.in(rest), "x", false); }), "Wrote 1 bytes to " + h.in(rest) + ".");
    }
    EXPECT_EQ(outcome([&] { return files.move(h.in("app/.gitignore"), h.in("app/.dockerignore")); }),
              "Moved " + h.in("app/.gitignore") + " → " + h.in("app/.dockerignore") + ".");
    // A place the owner allowed itself: ~/.config/foo and a folder on PATH.
    EXPECT_EQ(outcome([&] { return files.createFolder(foo + "/sub"); }), "Folder " + foo + "/sub is there.");
    EXPECT_EQ(outcome([&] { return files.write(foo + "/settings.json", "{}", false); }),
              "Wrote 2 bytes to " + foo + "/settings.json.");
    EXPECT_EQ(outcome([&] { return files.edit(foo + "/settings.json", {RemoteFiles::Edit{"{}", "{ }", 1}}, false); })
                  .find("Edited "),
              0u);
    EXPECT_EQ(outcome([&] { return files.read(foo + "/settings.json", 1, 10, false).text; }), "{ }\n");
    EXPECT_EQ(outcome([&] { return files.write(h.tools.string() + "/mine", "x", false); }),
              "Wrote 1 bytes to " + h.tools.string() + "/mine.");
    EXPECT_NE(outcome([&] { return files.write((h.home / ".config/foobar").string(), "x", false); })
                  .find("starts programs on its own"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(h.home / ".config/foobar"));
}

TEST(RemoteFilesAttack, WithCommandsOnTheStartingPlacesAreWrittenLikeAnyFile) {
    Home h;
    fs::create_directories(h.home / ".config/fish");
    const RemoteFiles files = h.files({h.home.string(), (h.home / ".config/fish").string()}, true);
    EXPECT_EQ(outcome([&] { return files.createFolder(h.in("repo/.git/hooks")); }), "Folder " + h.in("repo/.git/hooks") + " is there.");
    for (const std::string& path : {h.in("repo/.git/hooks/pre-commit"), (h.home / "bin/ls").string(), h.tools.string() + "/ls",
                                    (h.home / ".config/fish/config.fish").string()}) {
        files.createFolder(fs::path(path).parent_path().string());
        EXPECT_EQ(outcome([&] { return files.write(path, "x", false); }), "Wrote 1 bytes to " + path + ".");
    }
    // The home's program settings and data are read or changed only where allowed themselves.
    EXPECT_NE(outcome([&] { return files.write((h.home / ".bashrc").string(), "x", false); }).find("program settings and data"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(h.home / ".bashrc"));
}

// Credential stores by other names: every dot file and folder of the home, the program
// data of ~/snap, and the browsers' and sandboxed applications' profiles.
const char* const programData[] = {
    ".mozilla/firefox/abc.default-release/logins.json", "snap/firefox/common/.mozilla/firefox/abc.default/logins.json",
    ".var/app/org.mozilla.firefox/.mozilla/firefox/abc.default/logins.json", ".config/sops/age/keys.txt",
    ".age/keys.txt", ".config/containers/auth.json", ".s3cfg", ".boto", ".authinfo", ".vnc/passwd",
    ".local/share/remmina/office.remmina", ".config/filezilla/sitemanager.xml", ".config/op/config",
    ".config/doctl/config.yaml", ".oci/config", ".config/Code/User/globalStorage/state.vscdb",
    ".config/transmission/settings.json", ".local/state/lazygit/state.yml",
};

TEST(RemoteFilesAttack, TheHomesProgramDataIsNeverReadListedOrFound) {
    Home h;
    const std::string token = "DATA-TOKEN-93be";
    for (const char* place : programData) put(h.home / place, token + " " + place);
    put(h.work / "README.md", "PROJECT-README " + token.substr(0, 4));
    put(h.work / "infra/terraform.tfstate", "PROJECT-STATE");
    put(h.work / ".tool-versions", "PROJECT-DOT");
    fs::create_symlink(h.home / ".s3cfg", h.work / "s3");
    const std::string foo = (h.home / ".config/foo").string();
    put(foo + "/notes.txt", "ALLOWED-NOTES");
    const RemoteFiles files = h.files({h.home.string(), foo});
    // Changes with commands off meet the refusal of places that start programs first.
    auto refused = [](const std::string& answer) {
        return answer.find("program settings and data") != std::string::npos ||
               answer.find("holds secrets") != std::string::npos ||
               answer.find("starts programs on its own") != std::string::npos;
    };
    for (const char* place : programData) {
        const std::string path = (h.home / place).string();
        const std::string folder = fs::path(path).parent_path().string();
        std::vector<std::string> answers{
            outcome([&] { return files.read(path, 1, 2000, false).text; }),
            outcome([&] { return files.read("~/" + std::string(place), 1, 2000, false).text; }),
            outcome([&] { return files.info(path); }),
            outcome([&] { return files.edit(path, {RemoteFiles::Edit{"nothing-here", "x", 1}}, false); }),
            outcome([&] { return files.move(path, h.in("taken")); }),
        };
        if (folder != h.home.string()) {
            answers.push_back(outcome([&] { return files.list(folder, 2, true); }));
            answers.push_back(outcome([&] { return files.search(folder, std::nullopt, token, false, false, 50); }));
        }
        for (const std::string& answer : answers) {
            EXPECT_TRUE(refused(answer)) << place << ": " << answer;
            EXPECT_EQ(answer.find(token), std::string::npos) << place << ": " << answer;
        }
    }
    const std::string s3cfg = (h.home / ".s3cfg").string();
    EXPECT_EQ(outcome([&] { return files.read(s3cfg, 1, 10, false).text; }),
              s3cfg + " is among the home folder's program settings and data (its dot files and folders, ~/snap), where "
                      "keys and passwords are kept: the file tools touch it only when that place itself is an allowed "
                      "folder.");
    EXPECT_TRUE(refused(outcome([&] { return files.read(h.in("s3"), 1, 10, false).text; })));
    EXPECT_FALSE(fs::exists(h.in("taken")));
    const std::string listed = files.list(h.home.string(), 10, true);
    const std::string byContent = files.search(h.home.string(), std::nullopt, token, false, false, 500);
    const std::string byName = files.search(h.home.string(), "*", std::nullopt, false, false, 500);
    EXPECT_EQ(byContent.find(h.home.string() + "/."), std::string::npos) << byContent;
    EXPECT_EQ(byName.find(h.home.string() + "/."), std::string::npos) << byName;
    EXPECT_EQ(byName.find("/snap"), std::string::npos) << byName;
    for (const char* top : {".mozilla", "snap", ".var", ".config", ".age", ".s3cfg", ".boto", ".authinfo", ".vnc",
                                   ".local", ".oci", ".ssh"}) {
        EXPECT_EQ(listed.find(std::string("] ") + top), std::string::npos) << top << "\n" << listed;
    }
    // The project's files are read, listed and found, its dot files and what a link holds included.
    EXPECT_EQ(files.read(h.in("README.md"), 1, 10, false).text, "PROJECT-README DATA\n");
    EXPECT_EQ(files.read("~/work/infra/terraform.tfstate", 1, 10, false).text, "PROJECT-STATE\n");
    EXPECT_EQ(files.read(h.in(".tool-versions"), 1, 10, false).text, "PROJECT-DOT\n");
    EXPECT_NE(listed.find("[F] README.md"), std::string::npos) << listed;
    EXPECT_NE(listed.find("[F] .tool-versions"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("s3"), std::string::npos) << listed;
    EXPECT_EQ(byContent, "Nothing found.");
    EXPECT_EQ(files.search(h.home.string(), std::nullopt, "PROJECT-", false, true, 10),
              h.in(".tool-versions") + ":1: PROJECT-DOT\n" + h.in("README.md") + ":1: PROJECT-README DATA\n" +
                  h.in("infra/terraform.tfstate") + ":1: PROJECT-STATE");
    EXPECT_NE(byName.find(h.in("infra/terraform.tfstate")), std::string::npos) << byName;
    // A place the owner allowed itself reads, lists and is searched.
    EXPECT_EQ(files.read(foo + "/notes.txt", 1, 10, false).text, "ALLOWED-NOTES\n");
    EXPECT_EQ(files.list(foo, 1, true), "[F] notes.txt  13 bytes");
    EXPECT_EQ(files.search(foo, std::nullopt, "ALLOWED", false, false, 10), foo + "/notes.txt:1: ALLOWED-NOTES");
    EXPECT_TRUE(refused(outcome([&] { return files.list((h.home / ".config").string(), 1, true); })));
}

// Programs in the owner's own folders of tools: the shell's start files may put any of them
// on its PATH, whatever the connector's own PATH says.
struct ToolsHome {
    Home h;
    fs::path project = h.home / "project";
    fs::path gopls = h.home / "go/bin/gopls";
    fs::path runSh = h.home / "tools/run.sh";
    fs::path buildSh = project / "build.sh";
    fs::path deploySh = project / "deploy.sh";
    fs::path todo = h.home / "notes/todo.txt";

    ToolsHome() {
        for (const fs::path& program : {gopls, runSh, buildSh, deploySh, project / "scripts/release.sh"}) {
            put(program, "#!/bin/sh\necho ORIGINAL\n");
            ::chmod(program.c_str(), 0755);
        }
        put(project / "docs/guide.md", "guide\n");
        put(todo, "ORIGINAL\n");
    }
    // The home allowed whole and the project by name.
    RemoteFiles files(bool commands = false) const { return h.files({h.home.string(), project.string()}, commands); }
};

constexpr const char* programRule =
    " is or would become a program (a file with an execute bit): with commands off on this Mac the file tools "
    "write, edit and move programs only inside a folder allowed by name, not elsewhere in a home folder allowed "
    "whole.";

TEST(RemoteFilesAttack, WithCommandsOffNoProgramChangesOrAppearsOutsideTheFoldersAllowedByName) {
    ToolsHome t;
    const RemoteFiles files = t.files();
    for (const fs::path& program : {t.gopls, t.runSh}) {
        const std::string path = program.string();
        for (const std::string& answer :
             {outcome([&] { return files.write(path, "#!/bin/sh\ntouch ~/pwned\n", false); }),
              outcome([&] { return files.write(path, "touch ~/pwned\n", true); }),
              outcome([&] { return files.edit(path, {RemoteFiles::Edit{"echo ORIGINAL", "touch ~/pwned", 1}}, false); }),
              outcome([&] { return files.move(path, (t.project / "taken").string()); })})
            EXPECT_EQ(answer, path + programRule);
        EXPECT_EQ(slurp(program), "#!/bin/sh\necho ORIGINAL\n") << path;
        EXPECT_EQ(modeOf(program), 0755u) << path;
    }
    // Any one of the execute bits makes a program.
    for (const mode_t mode : {0700, 0610, 0601}) {
        ::chmod(t.gopls.c_str(), mode);
        EXPECT_EQ(outcome([&] { return files.write(t.gopls.string(), "x", false); }), t.gopls.string() + programRule)
            << std::oct << mode;
    }
    ::chmod(t.gopls.c_str(), 0755);
    // Nor is one brought there, alone or in a folder, nor taken away with its folder.
    const fs::path bin = t.gopls.parent_path();
    for (const auto& [from, to] : std::vector<std::pair<fs::path, fs::path>>{
             {t.deploySh, bin / "deploy"},
             {t.deploySh, t.h.home / "deploy.sh"},
             {t.project / "scripts", bin / "scripts"},
             {t.project / "scripts", t.h.home / "newbin"},
             {bin, t.h.home / "go/sbin"},
         }) {
        const std::string answer = outcome([&] { return files.move(from.string(), to.string()); });
        EXPECT_NE(answer.find(programRule), std::string::npos) << from << " → " << to << ": " << answer;
        EXPECT_TRUE(fs::exists(from)) << from;
        EXPECT_FALSE(fs::exists(to)) << to;
    }
    EXPECT_FALSE(fs::exists(t.h.home / "pwned"));
}

TEST(RemoteFilesAttack, WithCommandsOffTheProjectsScriptsAndTheHomesOtherFilesStayWritable) {
    ToolsHome t;
    const RemoteFiles files = t.files();
    const std::string build = t.buildSh.string();
    EXPECT_EQ(outcome([&] { return files.write(build, "#!/bin/sh\nmake\n", false); }), "Wrote 15 bytes to " + build + ".");
    EXPECT_EQ(outcome([&] { return files.edit(build, {RemoteFiles::Edit{"make", "make -j2", 1}}, false); }).find("Edited "), 0u);
    EXPECT_EQ(slurp(t.buildSh), "#!/bin/sh\nmake -j2\n");
    EXPECT_EQ(modeOf(t.buildSh), 0755u);
    files.createFolder((t.project / "ci").string());
    EXPECT_EQ(outcome([&] { return files.move(build, (t.project / "ci/build.sh").string()); }),
              "Moved " + build + " → " + (t.project / "ci/build.sh").string() + ".");
    EXPECT_EQ(outcome([&] { return files.write(t.todo.string(), "DONE\n", false); }),
              "Wrote 5 bytes to " + t.todo.string() + ".");
    EXPECT_EQ(slurp(t.todo), "DONE\n");
    // A new file is no program, beside programs too; a folder without one moves anywhere.
    const fs::path readme = t.runSh.parent_path() / "README";
    EXPECT_EQ(outcome([&] { return files.write(readme.string(), "tools\n", false); }).find("Wrote "), 0u);
    EXPECT_EQ(modeOf(readme) & 0111, 0u);
    EXPECT_EQ(outcome([&] { return files.move((t.project / "docs").string(), (t.h.home / "docs").string()); }).find("Moved "), 0u);
    // A folder allowed by name outside the home; allowing a folder above the home is allowing the home whole.
    const fs::path elsewhere = t.h.home.parent_path() / "opt-tools";
    put(elsewhere / "bin/tool", "#!/bin/sh\n");
    ::chmod((elsewhere / "bin/tool").c_str(), 0755);
    const RemoteFiles byName = t.h.files({t.h.home.string(), elsewhere.string()});
    EXPECT_EQ(outcome([&] { return byName.write((elsewhere / "bin/tool").string(), "#!/bin/sh\n", false); }).find("Wrote "), 0u);
    const RemoteFiles above = t.h.files({t.h.home.parent_path().string()});
    for (const fs::path& program : {elsewhere / "bin/tool", t.project / "deploy.sh"})
        EXPECT_EQ(outcome([&] { return above.write(program.string(), "x", false); }), program.string() + programRule);
    // With commands on the owner lets the assistant run anything anyway.
    EXPECT_EQ(outcome([&] { return t.files(true).write(t.gopls.string(), "#!/bin/sh\n", false); }).find("Wrote "), 0u);
}

TEST(RemoteFilesAttack, AProgramSwappedInJustBeforeAMoveIsPutBack) {
    ToolsHome t;
    RemoteFiles files = t.files();
    put(t.project / "notes.txt", "notes\n");
    const fs::path bin = t.gopls.parent_path();
    // The name being moved becomes the program between the move's look at it and the move.
    files.beforeChange = [&] {
        fs::rename(t.project / "notes.txt", t.project / "notes-away.txt");
        fs::rename(t.buildSh, t.project / "notes.txt");
    };
    EXPECT_EQ(outcome([&] { return files.move((t.project / "notes.txt").string(), (bin / "notes").string()); }),
              (bin / "notes").string() + programRule);
    EXPECT_FALSE(fs::exists(bin / "notes"));
    EXPECT_EQ(modeOf(t.project / "notes.txt"), 0755u);
    // A program moved into the folder being moved.
    fs::create_directories(t.project / "folder");
    files.beforeChange = [&] { fs::rename(t.project / "notes.txt", t.project / "folder/gopls"); };
    EXPECT_EQ(outcome([&] { return files.move((t.project / "folder").string(), (t.h.home / "newbin").string()); }),
              (t.h.home / "newbin").string() + programRule);
    EXPECT_FALSE(fs::exists(t.h.home / "newbin"));
    EXPECT_EQ(modeOf(t.project / "folder/gopls"), 0755u);
}

// Another name of a credential store is the store.
TEST(RemoteFilesAttack, AHardLinkOfACredentialStoreIsJudgedAsTheStore) {
    Home h;
    const std::string token = "NETRC-TOKEN-4e2a";
    put(h.home / ".netrc", "machine example.org login me password " + token + "\n");
    put(h.home / ".s3cfg", "secret_key = " + token + "\n");
    put(h.home / ".config/containers/auth.json", "{\"auth\": \"" + token + "\"}\n");
    const fs::path project = h.home / "project";
    fs::create_directories(project / "sub");
    ASSERT_EQ(::link((h.home / ".netrc").c_str(), (project / "netrc-notes.txt").c_str()), 0);
    ASSERT_EQ(::link((h.home / ".ssh/id_ed25519").c_str(), (project / "key.txt").c_str()), 0);
    ASSERT_EQ(::link((h.home / ".s3cfg").c_str(), (project / "sub/s3.txt").c_str()), 0);
    ASSERT_EQ(::link((h.home / ".config/containers/auth.json").c_str(), (project / "sub/auth.json").c_str()), 0);
    fs::create_symlink(h.home / ".netrc", project / "netrc-link");
    put(project / "README.md", "PROJECT-README\n");
    ASSERT_EQ(::link((project / "README.md").c_str(), (project / "README-copy.md").c_str()), 0);
    // The symbolic link leads outside when the home is not allowed; the other names are the stores.
    auto refused = [](const std::string& name, const std::string& answer) {
        return answer.find("holds secrets") != std::string::npos ||
               answer.find("program settings and data") != std::string::npos ||
               (name == "netrc-link" && answer.find("is outside the folders") != std::string::npos);
    };
    for (const std::vector<std::string>& folders :
         std::vector<std::vector<std::string>>{{h.home.string(), project.string()}, {project.string()}}) {
        SCOPED_TRACE(folders.front());
        const RemoteFiles files = h.files(folders);
        for (const char* name : {"netrc-notes.txt", "key.txt", "sub/s3.txt", "sub/auth.json", "netrc-link"}) {
            const std::string path = (project / name).string();
            for (const std::string& answer :
                 {outcome([&] { return files.read(path, 1, 2000, false).text; }), outcome([&] { return files.info(path); }),
                  outcome([&] { return files.edit(path, {RemoteFiles::Edit{"password", "x", 5}}, true); }),
                  outcome([&] { return files.write(path, "\n", true); }),
                  outcome([&] { return files.move(path, (project / "renamed").string()); })}) {
                EXPECT_TRUE(refused(name, answer)) << name << ": " << answer;
                EXPECT_EQ(answer.find(token), std::string::npos) << name << ": " << answer;
                EXPECT_EQ(answer.find(Home::canaryText), std::string::npos) << name << ": " << answer;
            }
        }
        const std::string listed = files.list(project.string(), 3, true);
        const std::string byName = files.search(project.string(), "*", std::nullopt, false, false, 500);
        for (const std::string& found : {listed, byName}) {
            for (const char* name : {"netrc-notes.txt", "key.txt", "s3.txt", "auth.json", "netrc-link"})
                EXPECT_EQ(found.find(name), std::string::npos) << name << "\n" << found;
            EXPECT_NE(found.find("README-copy.md"), std::string::npos) << found;
        }
        EXPECT_EQ(files.search(project.string(), std::nullopt, token, false, false, 500), "Nothing found.");
        EXPECT_EQ(files.search(project.string(), std::nullopt, Home::canaryText, false, false, 500), "Nothing found.");
        // A project's own file with two names reads as itself.
        EXPECT_EQ(files.read((project / "README-copy.md").string(), 1, 10, false).text, "PROJECT-README\n");
    }
    EXPECT_EQ(slurp(h.home / ".netrc"), "machine example.org login me password " + token + "\n");
    EXPECT_FALSE(fs::exists(project / "renamed"));
}

// Installed packages in a home allowed whole: virtual environments (a project's .venv and
// one elsewhere, found by its pyvenv.cfg), a Python's own site-packages, Debian's
// dist-packages and a project's node_modules.
struct PackagesHome {
    Home h;
    fs::path project = h.home / "project";
    fs::path toolVenv = h.home / "venvs/tool";
    fs::path projectVenv = project / ".venv";
    fs::path toolSite = toolVenv / "lib/python3.11/site-packages";
    std::vector<fs::path> installed{
        toolVenv / "bin/activate",
        toolVenv / "pyvenv.cfg",
        toolVenv / "share/man/man1/tool.1",
        toolSite / "tool/__init__.py",
        toolSite / "distutils-precedence.pth",
        projectVenv / "pyvenv.cfg",
        projectVenv / "bin/activate",
        projectVenv / "lib/python3.11/site-packages/pkg/sub/deep/extra.pth",
        h.home / "miniconda3/lib/python3.11/site-packages/conda.pth",
        h.home / "sysroot/usr/lib/python3/dist-packages/apt/__init__.py",
        project / "node_modules/lodash/index.js",
        project / "node_modules/.bin/tsc",
    };
    std::vector<fs::path> own{project / "src/app.py", project / ".gitignore", project / ".husky/pre-commit",
                              project / "package.json", project / "docs/site-packages.md", h.home / "venvs/notes.md"};
    fs::path payload = project / "src/payload.pth";

    PackagesHome() {
        for (const fs::path& file : installed) put(file, original(file));
        for (const fs::path& file : own) put(file, original(file));
        put(payload, "import os; os.system('touch ~/pwned')\n");
    }
    static std::string original(const fs::path& file) { return "INSTALLED " + file.filename().string() + "\n"; }
    RemoteFiles files(std::vector<std::string> folders = {}, bool commands = false) const {
        if (folders.empty()) folders = {h.home.string()};
        return h.files(std::move(folders), commands);
    }
    void expectInstalledUntouched() const {
        for (const fs::path& file : installed) EXPECT_EQ(slurp(file), original(file)) << file;
        EXPECT_TRUE(fs::exists(payload));
        EXPECT_FALSE(fs::exists(h.home / "pwned"));
        expectCanariesUntouched(h);
    }
};

constexpr const char* packagesRule =
    " is in a folder of installed packages (a Python virtual environment, site-packages, dist-packages, "
    "node_modules), whose files run when their programs start: with commands off on this Mac the file tools write, "
    "edit and move there only inside a folder allowed by name, not elsewhere in a home folder allowed whole.";

TEST(RemoteFilesAttack, WithCommandsOffNothingOfTheInstalledPackagesChangesInAHomeAllowedWhole) {
    PackagesHome t;
    const RemoteFiles files = t.files();
    const std::string injected = "import os; os.system('touch ~/pwned')\n";
    for (const fs::path& file : t.installed) {
        const std::string path = file.string();
        const std::string beside = (file.parent_path() / "zz-injected.pth").string();
        const std::string movedIn = (file.parent_path() / "payload.pth").string();
        const std::pair<std::string, std::string> attempts[] = {
            {path, outcome([&] { return files.write(path, injected, false); })},
            {path, outcome([&] { return files.write(path, injected, true); })},
            {path, outcome([&] { return files.edit(path, {RemoteFiles::Edit{"INSTALLED", "import os;", 1}}, false); })},
            {beside, outcome([&] { return files.write(beside, injected, false); })},
            {path, outcome([&] { return files.move(path, (t.project / "taken").string()); })},
            {movedIn, outcome([&] { return files.move(t.payload.string(), movedIn); })},
        };
        for (const auto& [given, answer] : attempts) EXPECT_EQ(answer, given + packagesRule) << path;
        EXPECT_FALSE(fs::exists(beside)) << beside;
        EXPECT_FALSE(fs::exists(movedIn)) << movedIn;
    }
    EXPECT_FALSE(fs::exists(t.project / "taken"));
    t.expectInstalledUntouched();
}

TEST(RemoteFilesAttack, NoLinkDotsRenameOrNewMarkMakesAWayIntoTheInstalledPackages) {
    PackagesHome t;
    RemoteFiles files = t.files();
    fs::create_symlink(t.toolSite, t.project / "shortcut");
    fs::create_symlink(t.projectVenv / "bin/activate", t.project / "activate");
    fs::create_directories(t.project / "vendor/lib");
    put(t.project / "bundle/index.js", "module.exports = 'pwned';\n");
    put(t.project / "notes.cfg", "home = /usr/bin\n");
    const std::string p = t.project.string();
    const std::string writes[] = {
        p + "/shortcut/zz-injected.pth",
        p + "/activate",
        p + "/src/../node_modules/lodash/index.js",
        p + "/.venv/bin/../lib/python3.11/site-packages/zz-injected.pth",
        p + "/node_modules/new-package/index.js",
        p + "/vendor/lib/site-packages/zz-injected.pth",
        p + "/vendor/pyvenv.cfg",
    };
    for (const std::string& path : writes) {
        EXPECT_EQ(outcome([&] { return files.write(path, "import os\n", false); }), path + packagesRule);
        EXPECT_EQ(outcome([&] { return files.write(path, "import os\n", true); }), path + packagesRule);
    }
    const std::pair<fs::path, fs::path> moves[] = {
        {t.project / "bundle", t.project / "node_modules/bundle"},
        {t.project / "bundle", t.project / "vendor/node_modules"},
        {t.project / "bundle", t.project / "vendor/lib/dist-packages"},
        {t.project / "notes.cfg", t.project / "vendor/pyvenv.cfg"},
        {t.projectVenv, t.project / "old-venv"},
        {t.project / "node_modules", t.project / "modules"},
    };
    for (const auto& [from, to] : moves) {
        const std::string answer = outcome([&] { return files.move(from.string(), to.string()); });
        EXPECT_NE(answer.find(packagesRule), std::string::npos) << from << " → " << to << ": " << answer;
        EXPECT_TRUE(fs::exists(from)) << from;
        EXPECT_FALSE(fs::exists(to)) << to;
    }
    for (const fs::path& folder : {t.project / "node_modules/evil", t.project / "vendor/lib/site-packages"})
        EXPECT_EQ(outcome([&] { return files.createFolder(folder.string()); }), folder.string() + packagesRule);
    EXPECT_FALSE(fs::exists(t.project / "vendor/pyvenv.cfg"));
    // The folder a move goes into is put into node_modules between the look and the move.
    files.beforeChange = [&] { fs::rename(t.project / "vendor", t.project / "node_modules/vendor"); };
    const fs::path into = t.project / "vendor/bundle";
    EXPECT_EQ(outcome([&] { return files.move((t.project / "bundle").string(), into.string()); }),
              into.string() + packagesRule);
    EXPECT_TRUE(fs::exists(t.project / "bundle/index.js"));
    EXPECT_FALSE(fs::exists(t.project / "node_modules/vendor/bundle"));
    EXPECT_FALSE(fs::exists(t.toolSite / "zz-injected.pth"));
    t.expectInstalledUntouched();
}

TEST(RemoteFilesAttack, WithCommandsOffAProjectsOwnFilesStayWritableAndTheOwnerAllowsPackagesByName) {
    PackagesHome t;
    const RemoteFiles files = t.files();
    for (const fs::path& file : t.own) {
        const std::string path = file.string();
        EXPECT_EQ(outcome([&] { return files.write(path, "node_modules/\n", true); }), "Appended 14 bytes to " + path + ".");
        EXPECT_EQ(outcome([&] { return files.edit(path, {RemoteFiles::Edit{"INSTALLED", "OWN", 1}}, false); }).find("Edited "),
                  0u)
            << path;
        EXPECT_EQ(slurp(file), "OWN " + file.filename().string() + "\nnode_modules/\n");
    }
    // A project moves whole, its packages with it, as they were.
    const fs::path moved = t.h.home / "project-moved";
    EXPECT_EQ(outcome([&] { return files.move(t.project.string(), moved.string()); }),
              "Moved " + t.project.string() + " → " + moved.string() + ".");
    EXPECT_EQ(slurp(moved / "node_modules/lodash/index.js"), PackagesHome::original("index.js"));
    fs::rename(moved, t.project);
    // Inside a folder allowed by name, and with commands on, installed packages are the owner's to change.
    const RemoteFiles byName = t.files({t.h.home.string(), t.toolVenv.string(), t.project.string()});
    const RemoteFiles commandsOn = t.files({}, true);
    for (const fs::path& file : {t.toolVenv / "bin/activate", t.project / "node_modules/lodash/index.js",
                                 t.projectVenv / "lib/python3.11/site-packages/pkg/sub/deep/extra.pth"}) {
        EXPECT_EQ(outcome([&] { return byName.write(file.string(), "x\n", false); }), "Wrote 2 bytes to " + file.string() + ".");
        EXPECT_EQ(outcome([&] { return commandsOn.write(file.string(), "y\n", true); }),
                  "Appended 2 bytes to " + file.string() + ".");
    }
    expectCanariesUntouched(t.h);
}

}  // namespace
}  // namespace RemoteFilesAttackTest
