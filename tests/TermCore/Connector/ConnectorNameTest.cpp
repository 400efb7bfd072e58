#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Connector/ConnectorName.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace ConnectorNameTest {
namespace {

using namespace ClaudeRemote;

TEST(ConnectorName, NamesAreOneShortLine) {
    EXPECT_EQ(cleanName("Work\nbox"), "Work box");
    EXPECT_EQ(cleanName("[Build] server"), "Build server");
    EXPECT_EQ(cleanName("abcdefghijklmnopqrstuvw xyz1234"), "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(cleanName(" [ ] \t"), std::nullopt);
    struct Case {
        const char* name;
        const char* tidy;
    } cases[] = {
        {"Anna's Mac mini (2)", "Mini 2"}, {"Anna’s MacBook Pro", "Pro"}, {"iMac", "iMac"},
        {"", "Mac"},                       {"build-box", "build-box"},  {"Mac Studio", "Studio"},
    };
    for (const Case& c : cases) EXPECT_EQ(tidyMacName(c.name), c.tidy) << c.name;
}

TEST(ConnectorName, KnownDestinations) {
    struct Case {
        const char* redirect;
        bool known;
    } cases[] = {
        {"claude.ai", true},       {"localhost:6274", true}, {"[::1]:80", true},     {"127.0.0.1", true},
        {"LOCALHOST:1", false},    {"evil.example:443", false}, {"claude.ai.evil", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ((Approval{"i", "c", c.redirect, Date{}}.isKnownDestination()), c.known) << c.redirect;
}

TEST(ConnectorName, RedactionMasksSecretsOfEveryShape) {
    struct Case {
        std::string text;
        std::string hidden;  // must not stay
        std::string kept;    // must stay
    } cases[] = {
        {"export token=abc123 now", "abc123", "token=•••"},
        {"curl -H 'Authorization: Bearer eyJhbGciOi' x", "eyJhbGciOi", "Bearer"},
        {"curl -H 'Authorization: Basic dXNlcjpwYXNz' x", "dXNlcjpwYXNz", "Basic"},
        {"curl -u alice:s3cret https://h", "s3cret", "-u"},
        {"curl --user alice:s3cret https://h", "s3cret", "--user"},
        {"mysql -uroot -phunter2 db", "hunter2", "-p"},
        {"git clone https://bob:pa55@host/repo", "pa55", "bob"},
        {"sha 0123456789abcdef0123456789abcdef01 done", "0123456789abcdef0123456789abcdef01", "done"},
    };
    for (const Case& c : cases) {
        const std::string out = redact(c.text);
        EXPECT_EQ(out.find(c.hidden), std::string::npos) << out;
        EXPECT_NE(out.find(c.kept), std::string::npos) << out;
    }
    // The masks the owner reads are the connector's own bullets, also where the shared rule
    // for command lines knows the secret too.
    EXPECT_EQ(redact("echo token=abcdef Bearer xyz123 0123456789abcdef0123456789abcdef"),
              "echo token=••• Bearer ••• •••");
    // A long name that continues a path is no token.
    EXPECT_EQ(redact("/usr/src/" + std::string(45, 'z')), "/usr/src/" + std::string(45, 'z'));
}

TEST(ConnectorName, EveryCallIsOnePrivateLineOfTheActionLog) {
    TestFolder top;
    RemoteIdentity::setFolderOverride(top / "remote");
    addGrant("g", Approval{"a", "Claude Desktop", "claude.ai", Date{}});
    const std::filesystem::path log = VantorStore::directory() / "actions.jsonl";
    // A log another program made readable to all becomes private at the first call.
    std::filesystem::create_directories(log.parent_path());
    std::ofstream(log, std::ios::app).close();
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    std::string words;
    for (int i = 0; i < 60; ++i) words += " word";
    logCall("g", "write_file", "/w/a.txt token=zzz\nsecond line" + words, true);
    logCall("gone", "list_directory", "", false);
    RemoteIdentity::setFolderOverride(std::nullopt);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    const std::string& changed = lines[lines.size() - 2];
    EXPECT_NE(changed.find("\"kind\":\"remote_call\""), std::string::npos) << changed;
    EXPECT_NE(changed.find("token=•••"), std::string::npos);
    EXPECT_EQ(changed.find("zzz"), std::string::npos);
    EXPECT_NE(changed.find("…"), std::string::npos);
    EXPECT_NE(changed.find("\"detail\":\"Claude Desktop\""), std::string::npos);
    EXPECT_NE(lines.back().find("\"name\":\"list_directory\""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"kind\":\"remote_read\""), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ConnectorName, RandomHexIsLowerCaseAndFresh) {
    const std::string a = randomHex(16);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, randomHex(16));
}

}  // namespace
}  // namespace ConnectorNameTest
