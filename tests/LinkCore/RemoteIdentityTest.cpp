/*
 * Checks how RemoteIdentity reads its small text files, namely the host's display name, the marker
 * that turns access on and the listener's port, and where its folder lies by default. Each test
 * writes files into a folder of its own and compares what is read back; unusable text must lead to
 * a fallback or to no value.
 */
#include "LinkCore/RemoteIdentity.hpp"

#include "TestFolder.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

namespace remoteIdentityTest {
namespace {

std::string hostName() {
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

TEST(RemoteIdentity, TheDeviceNameIsThePrettyHostNameElseTheHostName) {
    // Quotes and escapes are undone, the last assignment wins, and an empty value counts as none.
    // The XPRETTY_HOSTNAME case shows that the key must match from the start of its line.
    const struct {
        const char* file;  // nullptr: no file
        std::string name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Lena's \\\"work\\\" laptop\"\nCHASSIS=laptop\n", "Lena's \"work\" laptop"},
        {"# set by hostnamectl\nPRETTY_HOSTNAME='Студия'\n", "Студия"},
        {"PRETTY_HOSTNAME=studio\n", "studio"},
        {"PRETTY_HOSTNAME=old\nPRETTY_HOSTNAME=\"new one\"\n", "new one"},
        {"PRETTY_HOSTNAME=\"\"\n", hostName()},
        {"CHASSIS=desktop\nXPRETTY_HOSTNAME=no\n", hostName()},
        {nullptr, hostName()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        TestFolder folder;
        if (c.file) {
            ASSERT_TRUE(Files::writeAtomically(folder / "machine-info", c.file));
        }
        EXPECT_EQ(RemoteIdentity::deviceName(folder / "machine-info"), c.name);
    }
}

TEST(RemoteIdentity, RemoteAccessIsOnWhileTheMarkerExists) {
    TestFolder folder;
    EXPECT_FALSE(RemoteIdentity::isEnabled(folder.path()));
    ASSERT_TRUE(Files::writeAtomically(folder / "enabled", ""));
    EXPECT_TRUE(RemoteIdentity::isEnabled(folder.path()));
    ASSERT_TRUE(Files::remove(folder / "enabled"));
    EXPECT_FALSE(RemoteIdentity::isEnabled(folder.path()));
}

TEST(RemoteIdentity, TheListenersPortIsKeptAndAFileWithoutOneReadsAsNone) {
    TestFolder folder;
    RemoteIdentity::setFolderOverride(folder.path());
    EXPECT_EQ(RemoteIdentity::listenPort(), std::nullopt);
    RemoteIdentity::setListenPort(40001);
    EXPECT_EQ(RemoteIdentity::listenPort(), 40001);
    EXPECT_EQ(Files::read(folder / "listen-port"), "40001\n");
    // Only plain decimal from 1 to 65535 counts, with a trailing newline allowed since
    // setListenPort writes one. Signs, spaces, trailing letters and overflow read as none.
    const struct {
        const char* text;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {"65535", 65535}, {"1\n", 1}, {"0", std::nullopt}, {"65536", std::nullopt}, {"", std::nullopt},
        {"-5", std::nullopt}, {"+5", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"40001x", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Files::writeAtomically(folder / "listen-port", c.text));
        EXPECT_EQ(RemoteIdentity::listenPort(), c.port) << '"' << c.text << '"';
    }
    RemoteIdentity::setFolderOverride(std::nullopt);
}

TEST(RemoteIdentity, TheRemoteFolderIsInTheApplicationsDataFolder) {
    ::setenv("XDG_DATA_HOME", "/tmp/some-data", 1);
    // Holds only while no folder override is set. The changed XDG_DATA_HOME stays in force for the
    // rest of the process.
    EXPECT_EQ(RemoteIdentity::folder(), std::filesystem::path("/tmp/some-data/TavrinVantor/remote"));
}

}  // namespace
}  // namespace remoteIdentityTest
