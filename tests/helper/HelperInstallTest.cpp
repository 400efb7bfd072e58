#include "helper/HelperInstall.hpp"

#include "Platform/Bounded.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace helperInstallTest {
namespace {

namespace fs = std::filesystem;

std::string text(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether `folder` and every folder above it are root's and closed to others.
bool rootsAllTheWay(const fs::path& folder) {
    for (fs::path at = fs::absolute(folder);; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (at == at.parent_path()) return true;
    }
}

// A folder of root's, closed to others: beside the helper program, or, when the build
// lies where others may write (a checkout under /tmp), in root's own folders.
struct RootFolder {
    fs::path path;
    RootFolder() {
        fs::path where = fs::path(HELPER_BINARY).parent_path();
        for (const fs::path& candidate : {fs::path("/var/lib"), fs::path("/root"), fs::path("/run")})
            if (!rootsAllTheWay(where) && rootsAllTheWay(candidate)) where = candidate;
        std::string pattern = (where / "tavrin-install-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        fs::permissions(path, fs::perms(0755));
    }
    ~RootFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

struct Install {
    fs::path root;
    fs::path bin = root / "bin";

    explicit Install(fs::path where) : root(std::move(where)) {
        fs::create_directories(bin);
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
    const std::string app = "/opt/Tavrin Kelvane/tavrin-kelvane";
    Bounded::Result result = install.run("--install", {"--app", app});
    ASSERT_EQ(result.status, 0) << result.errors;

    const fs::path copy = folder.path / "libexec/tavrin-kelvane/tavrin-kelvane-helper";
    EXPECT_EQ(text(copy), text(HELPER_BINARY));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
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
    EXPECT_NE(rule.find("subject.user == \"nobody\""), std::string::npos) << rule;
    EXPECT_NE(rule.find("\"tavrin-kelvane-fan-helper.service\""), std::string::npos) << rule;
    EXPECT_NE(rule.find("\"restart\""), std::string::npos) << rule;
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
    EXPECT_NE(text(folder.path / "systemctl.log")
                  .find("disable --now tavrin-kelvane-fan-helper.socket tavrin-kelvane-fan-helper.service\n"
                        "daemon-reload\n"),
              std::string::npos);
}

TEST(HelperInstall, RefusesFoldersOthersCouldChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing is root's";
    TestFolder underTmp;  // /tmp is writable by everyone
    fs::permissions(underTmp.path(), fs::perms(0755));
    Install install(underTmp.path());
    Bounded::Result result = install.run("--install", {"--app", "/opt/app"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "/tmp: not root-owned or writable by others\n");
    EXPECT_FALSE(fs::exists(underTmp / "libexec"));
    EXPECT_TRUE(fs::is_empty(underTmp / "units"));
    EXPECT_FALSE(fs::exists(underTmp / "systemctl.log"));
}

TEST(HelperInstall, UnitArgumentsStayLiteral) {
    const std::string unit = helperServiceUnit("/usr/local/libexec/h", "/home/a \"b\"/100%/$HOME\\x", 1000);
    EXPECT_NE(unit.find(R"(--app "/home/a \"b\"/100%%/$$HOME\\x" --uid 1000)"), std::string::npos) << unit;
}

}  // namespace
}  // namespace helperInstallTest
