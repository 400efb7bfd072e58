#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ConnectorStateTest {
namespace {

namespace fs = std::filesystem;
using namespace ClaudeRemote;

// The remote folder in a fresh temporary folder, and a clock the test moves.
struct RemoteFolderHere {
    TestFolder top;
    fs::path remote = top / "remote";
    Date clock = Clock::fromSecondsSince1970(1'800'000'000);
    RemoteFolderHere() {
        RemoteIdentity::setFolderOverride(remote);
        RemoteIdentity::setClock([this] { return clock; });
    }
    ~RemoteFolderHere() {
        RemoteIdentity::setFolderOverride(std::nullopt);
        RemoteIdentity::setClock(nullptr);
    }
    void put(const std::string& name, const std::string& text) {
        fs::create_directories(remote);
        std::ofstream(remote / name) << text;
    }
    Approval approval(const std::string& id) const { return Approval{id, "Claude", "claude.ai", clock}; }
};

TEST(ConnectorState, SettingsDefaultToNothingAllowed) {
    RemoteFolderHere r;
    ::setenv("HOME", r.top.path().c_str(), 1);
    for (const char* text : {"", "{}", "not json"}) {
        if (*text) r.put("claude-remote.json", text);
        const Settings s = loadSettings();
        EXPECT_FALSE(s.enabled);
        EXPECT_FALSE(s.writeFiles) << text;
        EXPECT_FALSE(s.commands) << text;
        EXPECT_FALSE(s.ownerSessions);
        EXPECT_FALSE(s.name);
        EXPECT_TRUE(s.allowedFolders().empty());
    }
    // A missing "folders" follows the disk.
    fs::create_directories(r.top / "Projects");
    EXPECT_EQ(loadSettings().allowedFolders(), std::vector<std::string>{(r.top / "Projects").string()});
    r.put("claude-remote.json", R"({"enabled":true,"folders":["~/x"],"writeFiles":true,"commands":true,"name":"Box"})");
    const Settings s = loadSettings();
    EXPECT_TRUE(s.enabled && s.writeFiles && s.commands);
    EXPECT_EQ(s.allowedFolders(), std::vector<std::string>{"~/x"});
    saveSettings(s);
    EXPECT_EQ(loadSettings(), s);
}

TEST(ConnectorState, GrantsAreAddedCountedTrimmedAndRevoked) {
    RemoteFolderHere r;
    addGrant("g1", r.approval("a1"));
    addGrant("g1", r.approval("a2"));
    addGrant("g2", r.approval("a3"));
    EXPECT_EQ(recordCall("g2", "read_file", r.clock), "Claude");
    EXPECT_EQ(recordCall("gone", "read_file", r.clock), "Claude");
    const std::optional<Grant> g2 = grant("g2");
    ASSERT_TRUE(g2);
    EXPECT_EQ(g2->calls, 1);
    EXPECT_EQ(g2->lastTool, "read_file");
    EXPECT_EQ(g2->lastCall, r.clock);
    for (int i = 1; i <= 51; ++i) addSession("g2", "s" + std::to_string(i));
    const std::vector<std::string> sessions = grant("g2")->sessions;
    ASSERT_EQ(sessions.size(), 50u);
    EXPECT_EQ(sessions.front(), "s2");
    EXPECT_EQ(sessions.back(), "s51");
    revokeGrant("g1");
    ASSERT_EQ(loadGrants().size(), 1u);
    EXPECT_EQ(loadGrants().front().id, "g2");
    // The lock file may go between updates.
    fs::remove(r.remote / "claude-grants.lock");
    revokeGrant("g2");
    EXPECT_TRUE(loadGrants().empty());
    EXPECT_TRUE(fs::exists(r.remote / "claude-grants.json"));
}

// The set-aside copies of the grants file.
std::vector<fs::path> setAside(const fs::path& remote) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(remote))
        if (e.path().filename().string().starts_with("claude-grants.json.bad-")) found.push_back(e.path());
    return found;
}

// A grants file with one bad element stays damaged, read after read, until a sign-in or the
// owner's revoke writes a new one: it never reads as "no grants", which would revoke every
// connection.
TEST(ConnectorState, ADamagedGrantsFileFailsEveryReadUntilANewOneIsWritten) {
    RemoteFolderHere r;
    addGrant("g1", r.approval("a1"));
    const std::string damaged = R"([{"id":"g1","client":"Claude"}])";
    r.put("claude-grants.json", damaged);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(grant("g1"), ConnectorError) << i;
        EXPECT_THROW(loadGrants(), ConnectorError) << i;
        r.clock += std::chrono::seconds(3);
    }
    // Counting a call, adding a session or the relay's revoke would write a list made of
    // nothing: they fail and leave the file as it is.
    EXPECT_THROW(recordCall("g1", "read_file", r.clock), ConnectorError);
    EXPECT_THROW(addSession("g1", "s1"), ConnectorError);
    EXPECT_THROW(revokeGrant("g1", WhenDamaged::keep), ConnectorError);
    EXPECT_THROW(loadGrants(), ConnectorError);
    // One copy is kept, however often the file was met.
    const std::vector<fs::path> copies = setAside(r.remote);
    ASSERT_EQ(copies.size(), 1u);
    std::ifstream in(copies.front());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);

    // A new sign-in writes a grants file of its own.
    addGrant("g2", r.approval("a2"));
    ASSERT_EQ(loadGrants().size(), 1u);
    EXPECT_EQ(grant("g2")->client, "Claude");
    // So does the owner's revoke in the application.
    r.put("claude-grants.json", "[1]");
    EXPECT_THROW(loadGrants(), ConnectorError);
    revokeGrant("g2");
    EXPECT_TRUE(loadGrants().empty());
    EXPECT_EQ(setAside(r.remote).size(), 2u);
}

TEST(ConnectorState, TwoProcessesCountEveryCallAndARevokeHolds) {
    RemoteFolderHere r;
    addGrant("kept", r.approval("a1"));
    addGrant("revoked", r.approval("a2"));
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < 500; ++i) {
                recordCall("kept", "read_file", r.clock);
                if (child == 1 && i == 250) revokeGrant("revoked");
                if (child == 0) recordCall("revoked", "read_file", r.clock);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<Grant> grants = loadGrants();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants.front().id, "kept");
    EXPECT_EQ(grants.front().calls, 1000);
}

TEST(ConnectorState, WindowApprovalAnswerAndOutcome) {
    RemoteFolderHere r;
    setConnectWindowEnd(r.clock);
    EXPECT_FALSE(connectWindowEnd());
    setConnectWindowEnd(r.clock + std::chrono::seconds(600));
    EXPECT_EQ(connectWindowEnd(), r.clock + std::chrono::seconds(600));
    setConnectWindowEnd(std::nullopt);
    EXPECT_FALSE(fs::exists(r.remote / "claude-connect.json"));

    setPendingApproval(r.approval("req"));
    r.clock += std::chrono::seconds(300);
    EXPECT_TRUE(pendingApproval());
    r.clock += std::chrono::seconds(1);
    EXPECT_FALSE(pendingApproval());
    EXPECT_TRUE(fs::exists(r.remote / "claude-approval.json"));

    writeOutcome(Outcome{"req", false, 2});
    answerApproval("req", true, "12 34-5٦6");
    EXPECT_EQ(readAnswer()->code, "123456");  // Arabic-Indic digits do not count
    EXPECT_FALSE(readOutcome());
}

TEST(ConnectorState, ASignInKeepsNoControlCharactersAndIsCut) {
    const Approval a = approvalFor("id", "Evil\u202Eclient\nname" + std::string(80, 'x'), "host\t:1", Date{});
    EXPECT_EQ(a.client, "Evilclientname" + std::string(46, 'x'));
    EXPECT_EQ(a.redirect, "host:1");
    EXPECT_EQ(approvalFor("id", std::nullopt, std::nullopt, Date{}).client, "Claude");
}

}  // namespace
}  // namespace ConnectorStateTest
