/*
 * Runs the built tool's `updates` command against an HTTPS server inside the test and checks the
 * report, the exit status and the requests that arrived. A test fills a temporary home with apps
 * whose desktop entries name feeds on that server. The path of a feed picks the server's reply, so
 * the path alone decides whether an app meets a newer release, an error, silence or a slow answer.
 * The home reaches the tool through environment variables, and the server's authority through a
 * mount in a private namespace.
 */
#include "HttpsTestServer.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "UserNamespace.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace updatesCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::Ran;
using tavvantest::runTavvan;

// A home with apps in ~/.local/opt, each started by a desktop entry of its own.
class Home {
public:
    // The text in keys is appended as it stands, so it must be whole lines, each with its newline.
    // The name serves as folder, program and entry name and goes unquoted into Exec, so it should
    // hold no spaces.
    void app(const std::string& name, const std::string& keys) {
        const fs::path folder = dir_ / "home/.local/opt" / name;
        fs::create_directories(folder);
        std::ofstream(folder / name) << "#!/bin/sh\n";
        // A file made through ofstream has no execute permission, so it is added here.
        fs::permissions(folder / name, fs::perms::owner_all);
        fs::create_directories(dir_ / "data/applications");
        std::ofstream(dir_ / "data/applications" / (name + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << (folder / name).string() << "\n" << keys;
    }
    std::map<std::string, std::string> env() const {
        const std::string d = dir_.path().string();
        // XDG_DATA_DIRS names a folder that nothing here creates. Left unset, it would default to
        // the system's folders, and apps installed on the machine could enter the counts.
        return {{"HOME", d + "/home"}, {"XDG_DATA_HOME", d + "/data"}, {"XDG_DATA_DIRS", d + "/none"},
                {"XDG_CONFIG_HOME", d + "/config"}, {"XDG_CACHE_HOME", d + "/cache"}, {"TAVVAN_STORE_DIR", d + "/store"}};
    }

private:
    TestFolder dir_;
};

// `tavvan updates` trusting the server's authority in place of the system's bundle.
Ran updates(const Home& home, const HttpsTestServer& server, const std::vector<std::string>& more = {}) {
    // The mount hides the system's bundle only inside the new mount namespace, so the machine is
    // untouched. With && a failed mount stops the run before the tool starts, and exec makes the
    // status that comes back the tool's own.
    std::string command = "mount --bind " + server.caFile() + " /etc/ssl/certs/ca-certificates.crt && exec " TAVVAN_BINARY " updates";
    // The words join a shell command unquoted, so they must be plain ones such as --json.
    for (const std::string& word : more) command += " " + word;
    return runTavvan({"--user", "--map-root-user", "--mount", "/bin/sh", "-c", command}, home.env(), "/usr/bin/unshare");
}

// Items with the builds 120, 130 and 125; 130 carries the short version 2.1 and notes.
std::string appcast() {
    // The highest build stands in the middle, so taking the first or the last item would give a
    // wrong answer.
    return "<rss><channel>"
           "<item><enclosure url=\"https://x/a\" sparkle:version=\"120\"/></item>"
           "<item><enclosure url=\"https://x/b\" sparkle:version=\"130\" sparkle:shortVersionString=\"2.1\"/>"
           "<sparkle:releaseNotesLink>https://notes.test/2.1</sparkle:releaseNotesLink></item>"
           "<item><enclosure url=\"https://x/c\" sparkle:version=\"125\"/></item>"
           "</channel></rss>";
}

// Both lines end in a newline, so a test can append further keys. The default 2.0 is older than
// the appcast's 2.1.
std::string feedKeys(const HttpsTestServer& server, const std::string& path, const char* version = "2.0") {
    return "X-SUFeedURL=" + server.url(path) + "\nX-CFBundleShortVersionString=" + version + "\n";
}

// Each run trusts the test's authority through a bind mount made as root of a user
// namespace of its own.
class UpdatesCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running; an empty refusal
        // means namespaces can be used.
        if (!userNamespaceRefusal().empty()) GTEST_SKIP() << userNamespaceRefusal();
    }

    HttpsTestServer server{[](const HttpsTestServer::Request& r) {
        if (r.path == "/a.xml") return HttpsTestServer::Reply{200, appcast()};
        if (r.path == "/down.xml") return HttpsTestServer::Reply{500, ""};
        if (r.path == "/silent.xml") return HttpsTestServer::Reply{200, "", 0, true};
        // Slow feeds with nothing newer.
        return HttpsTestServer::Reply{200, "<rss><channel><item><sparkle:version>1</sparkle:version></item></channel></rss>", 200};
    }};
    Home home;
};

TEST_F(UpdatesCommand, ListsTheNewerReleaseAndLeavesUncheckableAppsOut) {
    home.app("A", feedKeys(server, "/a.xml") + "X-CFBundleVersion=120\n");
    home.app("B", "X-SUFeedURL=http://127.0.0.1:1/b.xml\nX-CFBundleShortVersionString=1.0\n");
    // D names no version, yet its https feed is asked (it has nothing newer); B's plain http
    // feed is not.
    home.app("D", "X-SUFeedURL=" + server.url("/d.xml") + "\n");
    const Ran ran = updates(home, server);
    EXPECT_EQ(ran.status, 0) << ran.err;
    // The two checked are A and D. B is neither counted nor listed as failed.
    EXPECT_EQ(ran.out, "A  2.0 → 2.1  [sparkle]  https://notes.test/2.1\nChecked: 2.\n");
}

TEST_F(UpdatesCommand, WritesTheReportInTheWireForm) {
    home.app("A", feedKeys(server, "/a.xml"));
    const Ran ran = updates(home, server, {"--json"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    // regex_match must cover the whole output, down to the final newline. Only the date is left
    // open, and the link's slashes are expected with a backslash before each, as in
    // https:\/\/notes.test\/2.1.
    EXPECT_TRUE(std::regex_match(ran.out, std::regex(R"(\{"date":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ","updates":\[\{"name":"A",)"
                                                     R"("installed":"2\.0","available":"2\.1","source":"sparkle",)"
                                                     R"("link":"https:\\/\\/notes\.test\\/2\.1"\}\],"checked":1,"failed":\[\],)"
                                                     R"("testFlight":\[\]\}\n)")))
        << ran.out;
}

TEST_F(UpdatesCommand, NamesAFeedThatFailsAfterItsRetries) {
    home.app("C", feedKeys(server, "/down.xml"));
    const Ran ran = updates(home, server);
    EXPECT_EQ(ran.out, "All checked apps are up to date.\nChecked: 1. No answer: C.\n");
    // The one app accounts for all three requests: a first try and two retries.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(UpdatesCommand, GivesUpOnAFeedThatNeverAnswers) {
    // Three reads, each ended after 15 idle seconds, with 3 and 6 seconds between them.
    home.app("Quiet", feedKeys(server, "/silent.xml"));
    // This takes close to a minute of real time: 3 × 15 idle seconds plus 3 and 6 between reads
    // make 54.
    const Ran ran = updates(home, server);
    EXPECT_EQ(ran.out, "All checked apps are up to date.\nChecked: 1. No answer: Quiet.\n");
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(UpdatesCommand, AsksNoMoreThanFourFeedsAtOnce) {
    for (int i = 0; i < 20; ++i) home.app("S" + std::to_string(i), feedKeys(server, "/slow" + std::to_string(i) + ".xml"));
    const Ran ran = updates(home, server);
    EXPECT_EQ(ran.out, "All checked apps are up to date.\nChecked: 20.\n");
    // Twenty requests for twenty distinct paths: no feed was asked twice.
    EXPECT_EQ(server.requests().size(), 20u);
    // An exact match, so asking fewer at once fails too. The slow replies make the requests
    // overlap long enough to reach four.
    EXPECT_EQ(server.mostAtOnce(), 4);
}

}  // namespace
}  // namespace updatesCommandTest
