#include "helper/HelperInstall.hpp"

#include "Platform/Bounded.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace helperInstallTest {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing unit or log shows as a failed
// comparison, not as an exception.
std::string text(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether `folder` and every folder above it are root's and closed to others, but for
// root's sticky folders (/tmp) above it, as the helper itself judges them.
bool rootsAllTheWay(const fs::path& folder) {
    // The walk needs an absolute path: a relative one would run out at an empty path, where stat
    // fails, and never reach the root folder.
    const fs::path top = fs::absolute(folder);
    for (fs::path at = top;; at = at.parent_path()) {
        struct stat info {};
        // stat follows symbolic links, so a linked folder is judged by its target. The sticky bit
        // excuses only folders above the top: /tmp/x with mode 0755 passes below a 01777 /tmp,
        // while /tmp itself as `folder` fails.
        if (::stat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
            ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (at == top || (info.st_mode & S_ISVTX) == 0)))
            return false;
        // The root folder is its own parent, which ends the loop. It is tested last, after the
        // root folder has passed the check too.
        if (at == at.parent_path()) return true;
    }
}

// A folder of root's, closed to others: beside the helper program, or, when the build
// lies where others may write or below another user's folder, in root's own folders.
struct RootFolder {
    fs::path path;
    RootFolder() {
        fs::path where = fs::path(HELPER_BINARY).parent_path();
        // The first candidate that passes wins: once `where` passes, the condition is false for
        // the rest. If none passes, the build's own folder stays.
        for (const fs::path& candidate : {fs::path("/var/lib"), fs::path("/root"), fs::path("/run")})
            if (!rootsAllTheWay(where) && rootsAllTheWay(candidate)) where = candidate;
        // mkdtemp replaces the six X in place, so it needs a writable string, and `path` can be
        // taken from it only after the call.
        std::string pattern = (where / "tavrin-install-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        // mkdtemp makes the folder 0700. With 0755 other users may enter it but still not write,
        // so it keeps the rule of rootsAllTheWay.
        fs::permissions(path, fs::perms(0755));
    }
    ~RootFolder() {
        // A filesystem error lands in this code; thrown out of a destructor, it would end the
        // whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

struct Install {
    fs::path root;
    // Built from `root`, so `root` must stay declared before it: members are initialised in the
    // order of their declaration.
    fs::path bin = root / "bin";

    explicit Install(fs::path where) : root(std::move(where)) {
        fs::create_directories(bin);
        // Each call appends its arguments as one line, so the log keeps the order of the calls,
        // and no log at all means systemctl was never run. `libexec` is not made here, so finding
        // it later shows that the helper made it.
        std::ofstream(bin / "systemctl") << "#!/bin/sh\necho \"$@\" >> " << (root / "systemctl.log").string() << "\n";
        fs::permissions(bin / "systemctl", fs::perms(0755));
        fs::create_directories(root / "units");
        fs::create_directories(root / "rules.d");
    }
    Bounded::Result run(const std::string& action, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> arguments{action,        "--copy-dir", (root / "libexec/tavrin-kelvane").string(),
                                           "--unit-dir",  (root / "units").string(),
                                           "--polkit-dir", (root / "rules.d").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Bounded::Options options;
        options.environment = std::vector<std::string>{"PATH=" + bin.string() + ":/usr/bin:/bin", "PKEXEC_UID=65534"};
        return Bounded::run(HELPER_BINARY, arguments, 60, options);
    }
};

TEST(HelperInstall, InstallsTheCopyUnitsAndRuleAndUninstallsThemAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing is root's";
    RootFolder folder;
    Install install(folder.path);
    // The space makes the ExecStart check below depend on the quotes around the path.
    const std::string app = "/opt/Tavrin Kelvane/tavrin-kelvane";
    Bounded::Result result = install.run("--install", {"--app", app});
    ASSERT_EQ(result.status, 0) << result.errors;

    const fs::path copy = folder.path / "libexec/tavrin-kelvane/tavrin-kelvane-helper";
    EXPECT_EQ(text(copy), text(HELPER_BINARY));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-uid, set-gid and sticky bits, so a copy with
    // one of those would fail as well.
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    const std::string service = text(folder.path / "units/tavrin-kelvane-fan-helper.service");
    for (const std::string& line :
         {"ExecStart=\"" + copy.string() + "\" --app \"" + app + "\" --uid 65534\n",
          "ExecStopPost=\"" + copy.string() + "\" --hand-back\n", std::string("NoNewPrivileges=yes\n"),
          std::string("ProtectSystem=strict\n"), std::string("ProtectHome=read-only\n"),
          std::string("StateDirectory=tavrin-kelvane\n")})
        EXPECT_NE(service.find(line), std::string::npos) << line << service;
    const std::string socket = text(folder.path / "units/tavrin-kelvane-fan-helper.socket");
    for (const char* line : {"ListenStream=/run/tavrin-vantor/fan-helper.sock\n", "SocketUser=65534\n",
                             "SocketMode=0600\n"})
        EXPECT_NE(socket.find(line), std::string::npos) << line << socket;
    const std::string rule = text(folder.path / "rules.d/50-tavrin-kelvane-fan-helper.rules");
    // The units carry the number 65534 but the rule carries a user name, so this expects the
    // system to call that uid nobody.
    EXPECT_NE(rule.find("subject.user == \"nobody\""), std::string::npos) << rule;
    EXPECT_NE(rule.find("\"tavrin-kelvane-fan-helper.service\""), std::string::npos) << rule;
    EXPECT_NE(rule.find("\"restart\""), std::string::npos) << rule;
    // Compared whole, so an extra or reordered call fails. systemd sees new unit files only after
    // daemon-reload, which therefore has to come before the enable.
    EXPECT_EQ(text(folder.path / "systemctl.log"),
              "daemon-reload\n"
              "enable tavrin-kelvane-fan-helper.socket\n"
              "restart tavrin-kelvane-fan-helper.socket\n"
              "try-restart tavrin-kelvane-fan-helper.service\n");

    result = install.run("--uninstall");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(folder.path / "libexec/tavrin-kelvane"));
    EXPECT_TRUE(fs::is_empty(folder.path / "units"));
    EXPECT_TRUE(fs::is_empty(folder.path / "rules.d"));
    // The log still begins with the install's lines, hence a search and not a comparison. The two
    // lines are searched as one string, so the reload must directly follow the disable.
    EXPECT_NE(text(folder.path / "systemctl.log")
                  .find("disable --now tavrin-kelvane-fan-helper.socket tavrin-kelvane-fan-helper.service\n"
                        "daemon-reload\n"),
              std::string::npos);
}

TEST(HelperInstall, RefusesFoldersOthersCouldChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing is root's";
    // Each case makes one folder under a root-owned one and installs beneath `root`; the
    // install must name `named` and leave nothing behind.
    struct Case {
        const char* name;
        const char* made;  // the folder made, relative to the base
        unsigned mode;
        uid_t owner;
        const char* root;   // where the install goes, relative to the base
        const char* named;  // the folder the refusal names, relative to the base
    };
    const Case cases[] = {
        {"writable by others, no sticky bit", "open", 0777, 0, "open/inner", "open"},
        {"writable by the group", "group", 0775, 0, "group/inner", "group"},
        {"another owner's", "other", 0755, 65534, "other/inner", "other"},
        // Sticky, but the install would still have to make its folders in it.
        {"sticky with nothing made below it yet", "sticky", 01777, 0, "sticky", "sticky"},
        // Sticky as the unit folder itself.
        {"sticky as the folder written into", "root", 0755, 0, "root", "root/units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootFolder base;
        const fs::path made = base.path / c.made;
        fs::create_directories(made);
        fs::permissions(made, fs::perms(c.mode & 0777));
        // chmod sets the exact mode whatever the umask, and with it the sticky bit that the masked
        // call above leaves out.
        ASSERT_EQ(::chmod(made.c_str(), c.mode), 0);
        fs::create_directories(base.path / c.root);
        Install install(base.path / c.root);
        // `units` exists only once the Install constructor has run, so its mode cannot be set
        // along with `made`.
        if (std::string(c.named) == "root/units") {
            ASSERT_EQ(::chmod((base.path / c.named).c_str(), 01777), 0);
        }
        // In the case of another owner the mode 0755 would pass by itself; the uid 65534 is all
        // that can bring the refusal.
        ASSERT_EQ(::chown(made.c_str(), c.owner, 0), 0);

        Bounded::Result result = install.run("--install", {"--app", "/opt/app"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, (base.path / c.named).string() + ": not root-owned or writable by others\n");
        // With no `libexec`, empty `units` and no log, the refusal must have come before anything
        // stayed on disk and before systemctl was run.
        EXPECT_FALSE(fs::exists(install.root / "libexec"));
        EXPECT_TRUE(fs::is_empty(install.root / "units"));
        EXPECT_FALSE(fs::exists(install.root / "systemctl.log"));
    }
}

TEST(HelperInstall, AStickyRootFolderIsSafeAboveARootFolderThatExists) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing is root's";
    // As /tmp above a checkout: nobody but root can rename or remove `inner`.
    RootFolder base;
    const fs::path sticky = base.path / "sticky";
    fs::create_directories(sticky / "inner");
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    // The install root is `inner`, which is root's own. In the sticky case of the test above, the
    // sticky folder is itself the install root.
    Install install(sticky / "inner");
    Bounded::Result result = install.run("--install", {"--app", "/opt/app"});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(text(install.root / "libexec/tavrin-kelvane/tavrin-kelvane-helper"), text(HELPER_BINARY));
}

TEST(HelperInstall, RefusesAPathThatWouldAddLinesToTheUnit) {
    // As root the install would otherwise go through; as another user the refusal still
    // comes first, before "not root".
    std::optional<RootFolder> rootFolder;
    std::optional<TestFolder> userFolder;
    // Only the folder that suits the user is made. The optionals live to the end of the test, so
    // the folder outlasts each install in the loop.
    const fs::path base = ::geteuid() == 0 ? rootFolder.emplace().path : userFolder.emplace().path();
    Install install(base);
    // In a unit file the first path would end its line and have the rest read as an ExecStartPre
    // setting of its own. The last one, DEL, lies above the printable ASCII characters, so a check
    // for codes below the space would miss it.
    for (const std::string& app : {std::string("/opt/a\nExecStartPre=/bin/true"), std::string("/opt/a\rb"), std::string("/opt/a\tb"),
                                  std::string("/opt/a\x7f")}) {
        SCOPED_TRACE(::testing::PrintToString(app));
        Bounded::Result result = install.run("--install", {"--app", app});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "install: --app: the path holds a line break or another control character, which a "
                                 "unit file cannot carry\n");
        EXPECT_TRUE(fs::is_empty(install.root / "units"));
        EXPECT_FALSE(fs::exists(install.root / "libexec"));
        EXPECT_FALSE(fs::exists(install.root / "systemctl.log"));
    }
}

TEST(HelperInstall, AnInstallThatCannotWriteTakesAwayWhatItMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing is root's";
    // Each case takes one folder away; whatever was written before the failing write goes.
    for (const char* missing : {"units", "rules.d"}) {
        SCOPED_TRACE(missing);
        RootFolder folder;
        Install install(folder.path);
        // fs::remove takes only an empty folder, which both are right after the constructor.
        fs::remove(install.root / missing);
        Bounded::Result result = install.run("--install", {"--app", "/opt/app"});
        EXPECT_EQ(result.status, 1);
        // With `units` gone the one error names the socket unit, so of the two unit files that one
        // is tried first.
        const std::string file = std::string(missing) == "units" ? "units/tavrin-kelvane-fan-helper.socket"
                                                                 : "rules.d/50-tavrin-kelvane-fan-helper.rules";
        EXPECT_EQ(result.errors, (install.root / file).string() + ": cannot be written: No such file or directory\n");
        EXPECT_FALSE(fs::exists(install.root / "libexec"));
        for (const char* kept : {"units", "rules.d"}) {
            // is_empty throws on a path that does not exist, so the folder taken away is passed
            // over.
            if (fs::exists(install.root / kept)) {
                EXPECT_TRUE(fs::is_empty(install.root / kept)) << kept;
            }
        }
        EXPECT_FALSE(fs::exists(install.root / "systemctl.log"));
    }
}

TEST(HelperInstall, UnitArgumentsStayLiteral) {
    // systemd expands % and $ in a command line, and quotes and backslashes shape its words. So
    // 100% becomes 100%%, $HOME becomes $$HOME, and each inner quote or backslash gets a backslash
    // before it.
    const std::string unit = helperServiceUnit("/usr/local/libexec/h", "/home/a \"b\"/100%/$HOME\\x", 1000);
    EXPECT_NE(unit.find(R"(--app "/home/a \"b\"/100%%/$$HOME\\x" --uid 1000)"), std::string::npos) << unit;
}

}  // namespace
}  // namespace helperInstallTest
