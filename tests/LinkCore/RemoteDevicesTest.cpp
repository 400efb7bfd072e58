/*
 * Exercises the state that RemoteIdentity keeps on disk for remote access: keys, id, relay token,
 * pairing, device list, permission lists and settings. The fixture points the static functions at
 * a folder of its own, so a test can plant files there, call the functions, and compare both the
 * returned values and the bytes and modes left behind. The folder override and the clock belong to
 * the whole process, so they are installed before each test and taken away after it. Many tests
 * plant a damaged, too open or linked entry first, because the next call's reaction to it is what
 * they check.
 */
#include "LinkCore/RemoteIdentity.hpp"

#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "RemoteCore/UrlText.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace remoteDevicesTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A remote folder of the test's own and a clock it moves by hand.
class RemoteFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoteIdentity::setFolderOverride(remote);
        // The callback captures `this` and reads `clock` when it is called, so a test moves time
        // by changing the member. TearDown has to drop the callback before the fixture is
        // destroyed.
        RemoteIdentity::setClock([this] { return clock; });
    }
    void TearDown() override {
        RemoteIdentity::setFolderOverride(std::nullopt);
        RemoteIdentity::setClock(nullptr);
    }
    // Uses lstat so that a link would report its own mode and not its target's. The mask drops the
    // file type bits, so a private regular file compares equal to 0600.
    static unsigned modeOf(const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Entries set aside are looked up by prefix, because the tests rely only on the name up to
    // ".bad-".
    std::vector<std::string> namesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(remote))
            if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().filename().string());
        return found;
    }
    // A nullopt code gives the hello of a device that relies on an earlier pairing.
    Remote::RemoteHello hello(std::string name, std::optional<std::string> code) const {
        return Remote::RemoteHello::make(std::move(name), std::nullopt, std::move(code));
    }

    TestFolder top;
    // Its initializer uses `top`, so it must stay declared after it. The fixture does not create
    // this folder, which lets a test put a link in its place.
    fs::path remote = top / "data/TavrinVantor/remote";
    Date clock = Clock::fromSecondsSince1970(1'790'000'000);
};

TEST_F(RemoteFolderTest, AFreshFolderGetsPrivateKeysAnIdAndAToken) {
    Crypto::X25519Key key = RemoteIdentity::identityKey();
    // The file holds the raw key bytes with no encoding or newline, so its length alone can show
    // that it is damaged.
    EXPECT_EQ(Files::read(remote / "identity.key"), key.raw());
    EXPECT_EQ(modeOf(remote / "identity.key"), 0600u);
    EXPECT_EQ(modeOf(remote), 0700u);
    EXPECT_EQ(RemoteIdentity::identityKey().raw(), key.raw());
    EXPECT_NE(RemoteIdentity::viewerKey().raw(), key.raw());
    EXPECT_TRUE(std::regex_match(RemoteIdentity::macID(), std::regex("[0-9a-f]{8}-[0-9a-f]{3}")));
    // 43 characters is what 32 bytes take in unpadded base64: 256 bits at 6 bits a character,
    // rounded up.
    EXPECT_TRUE(std::regex_match(RemoteIdentity::relayToken(), std::regex("[A-Za-z0-9_-]{43}")));
    EXPECT_EQ(RemoteIdentity::relayToken(), RemoteIdentity::relayToken());
    EXPECT_EQ(modeOf(remote / "relay-token"), 0600u);
}

// Each kind of value has its own idea of usable. A 31-byte key and a 31-character token are
// replaced, while the planted id is accepted as it is.
TEST_F(RemoteFolderTest, UnusableValuesAreSetAsideAndMadeAnewUsableOnesKeptAsStored) {
    RemoteIdentity::ensureDirectory();
    ASSERT_TRUE(Files::writeAtomically(remote / "identity.key", std::string(31, 'k')));
    ASSERT_TRUE(Files::writeAtomically(remote / "relay-token", std::string(31, 't')));
    ASSERT_TRUE(Files::writeAtomically(remote / "mac-id", "0123abcd-ef0\n"));
    std::string key = RemoteIdentity::identityKey().raw();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(Files::read(remote / "identity.key"), key);
    ASSERT_EQ(namesStartingWith("identity.key.bad-").size(), 1u);
    EXPECT_EQ(Files::read(remote / namesStartingWith("identity.key.bad-")[0]), std::string(31, 'k'));
    EXPECT_EQ(RemoteIdentity::relayToken().size(), 43u);
    // The newline comes back too: an accepted value is returned byte for byte, not trimmed.
    EXPECT_EQ(RemoteIdentity::macID(), "0123abcd-ef0\n");

    // One character more than the rejected token is enough, so a stored token need not have the 43
    // characters of a generated one.
    ASSERT_TRUE(Files::writeAtomically(remote / "relay-token", std::string(32, 't')));
    EXPECT_EQ(RemoteIdentity::relayToken(), std::string(32, 't'));
}

TEST_F(RemoteFolderTest, AKeyThatCannotBeReadIsNeverReplacedAndOneOthersCouldReadIsMadePrivate) {
    RemoteIdentity::ensureDirectory();
    // A directory at the key's path makes the read itself fail. Unlike a short file there are no
    // bytes to judge, so nothing may be moved aside, and the process must go on with a key it
    // holds in memory.
    fs::create_directory(remote / "identity.key");
    std::string first = RemoteIdentity::identityKey().raw();
    EXPECT_EQ(RemoteIdentity::identityKey().raw(), first);  // kept in memory by this process
    EXPECT_TRUE(fs::is_directory(remote / "identity.key"));

    ASSERT_TRUE(Files::writeAtomically(remote / "viewer.key", std::string(32, 'v'), 0644));
    ::chmod((remote / "viewer.key").c_str(), 0644);
    // Too wide a mode does not make a key unusable: the same bytes are returned and only the mode
    // is narrowed.
    EXPECT_EQ(RemoteIdentity::viewerKey().raw(), std::string(32, 'v'));
    EXPECT_EQ(modeOf(remote / "viewer.key"), 0600u);
}

TEST_F(RemoteFolderTest, AFolderThatIsALinkOrAnotherUsersIsLeftAlone) {
    fs::create_directories(top / "elsewhere");
    fs::create_directories(remote.parent_path());
    fs::create_symlink(top / "elsewhere", remote);
    // The marker lies in the link's target, so a check that followed the link would report remote
    // access as on.
    ASSERT_TRUE(Files::writeAtomically(top / "elsewhere/enabled", ""));
    EXPECT_FALSE(RemoteIdentity::isEnabled(remote));
    // The returned key is ignored; the call is made for what it might write through the link,
    // which the entry count below would show.
    RemoteIdentity::identityKey();
    // A pairing that nothing saved could admit no device: it fails and says why.
    const auto refusedPairing = [] {
        try {
            RemoteIdentity::newPairing();
        } catch (const RemoteIdentity::Error& e) {
            return std::string(e.what());
        }
        // Reached only when no Error was thrown; the text differs from both refusals, so the
        // comparison then fails.
        return std::string("opened");
    };
    EXPECT_EQ(refusedPairing(), "no pairing was opened: " + remote.string() + ": a link; not used for remote access");
    RemoteIdentity::setScreen("x", true);
    // The one entry is the marker planted above: no key, pairing or screen list came through the
    // link.
    EXPECT_EQ(std::distance(fs::directory_iterator(top / "elsewhere"), fs::directory_iterator()), 1);

    // The skip returns from the test here, so the checks on the link have already run for every
    // user.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    fs::remove(remote);
    fs::create_directory(remote);
    ::chmod(remote.c_str(), 0755);
    ASSERT_EQ(::chown(remote.c_str(), 65534, 65534), 0);
    // Root can write here whoever owns the folder, so the marker really exists and the false below
    // comes from the owner check, not from a failed access.
    ASSERT_TRUE(Files::writeAtomically(remote / "enabled", ""));
    EXPECT_FALSE(RemoteIdentity::isEnabled(remote));
    RemoteIdentity::identityKey();
    EXPECT_EQ(refusedPairing(), "no pairing was opened: " + remote.string() + ": belongs to user 65534; not used for remote access");
    EXPECT_FALSE(fs::exists(remote / "pairing.json"));
    // Turning access off must not touch a refused folder either, so the marker stays.
    RemoteIdentity::setEnabled(false);
    EXPECT_TRUE(fs::exists(remote / "enabled"));
    EXPECT_FALSE(fs::exists(remote / "identity.key"));
    // A folder of the user's own would have been narrowed to 0700, as the next test shows; a
    // refused one keeps its mode.
    EXPECT_EQ(modeOf(remote), 0755u);
}

TEST_F(RemoteFolderTest, AnOpenFolderOthersCouldReachBecomesPrivate) {
    fs::create_directories(remote);
    ::chmod(remote.c_str(), 0755);
    RemoteIdentity::setEnabled(true);
    EXPECT_TRUE(RemoteIdentity::isEnabled());
    EXPECT_EQ(modeOf(remote), 0700u);
    EXPECT_EQ(modeOf(remote / "enabled"), 0600u);
    RemoteIdentity::setEnabled(false);
    // The second call finds no marker left to remove and must still go through quietly.
    RemoteIdentity::setEnabled(false);
    EXPECT_FALSE(RemoteIdentity::isEnabled());
}

// Looking at modes after the writes would miss a file that was created open and narrowed a moment
// later. A second thread therefore checks each entry as its inotify event arrives, while the main
// thread keeps writing.
TEST_F(RemoteFolderTest, EveryFileIsPrivateFromTheMomentItAppears) {
    RemoteIdentity::ensureDirectory();
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A watch can only be added to a folder that exists, hence ensureDirectory first. It reports
    // on direct entries of that folder, temporary names included.
    ASSERT_GE(::inotify_add_watch(watch, remote.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    std::atomic<bool> writing = true;
    std::vector<std::string> seen;
    std::thread watcher([&] {
        // The bytes are read through inotify_event pointers, so the buffer needs that type's
        // alignment.
        alignas(inotify_event) char buffer[65536];
        while (true) {
            pollfd p{watch, POLLIN, 0};
            // The loop ends only when 50 ms pass without an event and the writer is done, so
            // events still queued at the end are examined too.
            if (::poll(&p, 1, 50) == 0) {
                if (!writing) break;
                continue;
            }
            ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                auto* e = reinterpret_cast<inotify_event*>(buffer + at);
                // Events about the watched folder itself carry no name and have a length of zero.
                if (e->len > 0) {
                    struct stat st {};
                    // A temporary file may already have been renamed away; lstat then fails and
                    // the event is passed over. The mask 077 catches any permission for group or
                    // others.
                    if (::lstat((remote / e->name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
                        seen.push_back(e->name);
                }
                // Records vary in size: the name, with its padding, follows the header and `len`
                // counts both.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
        case 0: RemoteIdentity::setScreen("id" + std::to_string(i), true); break;
        case 1: RemoteIdentity::newPairing(); break;
        // Here i is 2, 7, 12, 17 and so on, so its parity alternates and access is switched on and
        // off in turn.
        case 2: RemoteIdentity::setEnabled(i % 2 == 0); break;
        case 3: RemoteIdentity::setGuestCeilingMB(i); break;
        case 4: RemoteIdentity::writePrivate("x", "push.json"); break;
        }
    }
    // Must be set before the join, or the watcher would never leave its loop. `seen` needs no
    // lock, as it is read only after the join.
    writing = false;
    watcher.join();
    ::close(watch);
    EXPECT_TRUE(seen.empty()) << seen.front();
}

TEST_F(RemoteFolderTest, APairingAdmitsOneDeviceWithItsExactCodeWithinTenMinutes) {
    Remote::PairingInfo first = RemoteIdentity::newPairing();
    // The alphabet leaves out I, O, 0 and 1, which are easily confused when read aloud or typed.
    EXPECT_TRUE(std::regex_match(first.code, std::regex("[ABCDEFGHJKLMNPQRSTUVWXYZ2-9]{8}")));
    EXPECT_EQ(first.key, RemoteIdentity::identityKey().publicKey());
    EXPECT_EQ(first.macID, RemoteIdentity::macID());
    Remote::PairingInfo second = RemoteIdentity::newPairing();
    const std::string phone(32, 'p'), tablet(32, 't');
    ASSERT_NE(first.code, second.code);
    // Opening the second pairing has made the first code worthless.
    EXPECT_FALSE(RemoteIdentity::authorize(phone, hello("phone", first.code)));

    std::string lower = second.code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A code made only of digits would equal its lowercase form, and the refusal below would then
    // be expected of the right code.
    ASSERT_NE(lower, second.code);
    EXPECT_FALSE(RemoteIdentity::authorize(phone, hello("phone", lower)));
    EXPECT_FALSE(RemoteIdentity::authorize(phone, hello("phone", second.code.substr(1))));
    EXPECT_FALSE(RemoteIdentity::authorize(phone, hello("phone", std::nullopt)));

    // One second inside the ten minutes. The refused attempts above have not used the pairing up.
    clock += 599s;
    EXPECT_TRUE(RemoteIdentity::pairingOpen());
    const std::string longName = "Телефон Лены " + std::string(67, 'x');  // 80 characters
    EXPECT_TRUE(RemoteIdentity::authorize(phone, hello(longName, second.code)));
    EXPECT_FALSE(fs::exists(remote / "pairing.json"));
    EXPECT_FALSE(RemoteIdentity::authorize(tablet, hello("tablet", second.code)));

    std::vector<RemoteIdentity::Device> list = RemoteIdentity::devices();
    ASSERT_EQ(list.size(), 1u);
    // The name is cut to 60 characters: 13 before the x's and 47 of the 67. The count is in
    // characters, since each Cyrillic letter takes two bytes in UTF-8.
    EXPECT_EQ(list[0].name, "Телефон Лены " + std::string(47, 'x'));
    EXPECT_EQ(list[0].key.raw, phone);
    EXPECT_EQ(list[0].added, clock);
    EXPECT_EQ(RemoteIdentity::deviceNameForKey(phone), list[0].name);
    EXPECT_EQ(RemoteIdentity::deviceNameForKey(tablet), "?");
    EXPECT_EQ(modeOf(remote / "devices.json"), 0600u);
    // Devices are kept in the form paired devices read: ISO dates, the key as padded base64.
    std::string saved = Files::read(remote / "devices.json").value_or("");
    EXPECT_TRUE(std::regex_search(saved, std::regex(R"("added":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")"))) << saved;
    // The character class admits a backslash because JSON may write a slash as \/.
    EXPECT_TRUE(std::regex_search(saved, std::regex(R"("key":"[A-Za-z0-9+/\\]+=")"))) << saved;

    // A paired key comes back without a code and with no pairing open: admitted, and nothing
    // is written, as anyone may send a copy of its first message. Its proof moves lastSeen.
    const Date paired = clock;
    clock += 3600s;
    EXPECT_TRUE(RemoteIdentity::authorize(phone, hello("renamed", std::nullopt)));
    EXPECT_EQ(Files::read(remote / "devices.json"), saved);
    RemoteIdentity::noteSeen(phone);
    list = RemoteIdentity::devices();
    ASSERT_EQ(list.size(), 1u);
    // The name from the pairing stays, though the later hello said "renamed".
    EXPECT_EQ(list[0].name, "Телефон Лены " + std::string(47, 'x'));
    EXPECT_EQ(list[0].added, paired);
    EXPECT_EQ(list[0].lastSeen, clock);
    RemoteIdentity::noteSeen(tablet);  // not paired: nothing
    EXPECT_EQ(RemoteIdentity::devices(), list);

    Remote::PairingInfo late = RemoteIdentity::newPairing();
    // One second past the ten minutes, so even the exact code is refused.
    clock += 601s;
    EXPECT_FALSE(RemoteIdentity::pairingOpen());
    EXPECT_FALSE(RemoteIdentity::authorize(tablet, hello("tablet", late.code)));
}

TEST_F(RemoteFolderTest, AnUndecodableDeviceListIsSetAsideBeforeItIsRewritten) {
    RemoteIdentity::ensureDirectory();
    // The JSON breaks off inside an object. Admitting a device has to write the list, so the
    // broken bytes must be moved aside first or they would be lost.
    ASSERT_TRUE(Files::writeAtomically(remote / "devices.json", "[{\"name\":"));
    Remote::PairingInfo pairing = RemoteIdentity::newPairing();
    EXPECT_TRUE(RemoteIdentity::authorize(std::string(32, 'p'), hello("phone", pairing.code)));
    ASSERT_EQ(namesStartingWith("devices.json.bad-").size(), 1u);
    EXPECT_EQ(Files::read(remote / namesStartingWith("devices.json.bad-")[0]), "[{\"name\":");
    EXPECT_EQ(RemoteIdentity::devices().size(), 1u);
}

TEST_F(RemoteFolderTest, RevokingForgetsTheDeviceAndTakesItOffBothLists) {
    const std::string phone(32, 'p');
    // A device's id is its raw key in URL-safe base64. The ForKey functions take the raw key, the
    // others the id.
    const std::string id = Remote::base64URLEncoded(phone);
    RemoteIdentity::saveDevices({{"phone", {phone}, clock, std::nullopt}, {"mac", {std::string(32, 'm')}, clock, clock}});
    // "zeta" goes in before "alpha", so the expected files show sorted lists and not the order of
    // insertion.
    for (const std::string& other : {std::string("zeta"), std::string("alpha")}) {
        RemoteIdentity::setScreen(other, true);
        RemoteIdentity::setRunner(other, true);
    }
    RemoteIdentity::setScreen(id, true);
    RemoteIdentity::setRunner(id, true);
    EXPECT_TRUE(RemoteIdentity::screenAllowedForKey(phone));
    RemoteIdentity::revoke(id);
    EXPECT_FALSE(RemoteIdentity::screenAllowed(id));
    EXPECT_FALSE(RemoteIdentity::runnerAllowedForKey(phone));
    EXPECT_EQ(Files::read(remote / "screen.json"), R"(["alpha","zeta"])");
    EXPECT_EQ(Files::read(remote / "runner.json"), R"(["alpha","zeta"])");
    ASSERT_EQ(RemoteIdentity::devices().size(), 1u);
    EXPECT_EQ(RemoteIdentity::devices()[0].name, "mac");
}

TEST_F(RemoteFolderTest, RunnerSettingsReadAsTheirValidatedValues) {
    const struct {
        const char* file;
        std::int64_t idle, ceiling;
    } cases[] = {
        {nullptr, 10, 6144},
        {R"({"idleMinutes":7,"guestCeilingMB":-5})", 10, 0},
        {R"({"idleMinutes":15})", 15, 6144},
        {R"({"guestCeilingMB":2048})", 10, 2048},
        {"not json", 10, 6144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        RemoteIdentity::ensureDirectory();
        // Clears what the previous case left, so a case without a file really runs without one.
        Files::remove(remote / "runner-settings.json");
        if (c.file) {
            ASSERT_TRUE(Files::writeAtomically(remote / "runner-settings.json", c.file));
        }
        EXPECT_EQ(RemoteIdentity::idleMinutes(), c.idle);
        EXPECT_EQ(RemoteIdentity::guestCeilingMB(), c.ceiling);
    }
    ASSERT_TRUE(Files::writeAtomically(remote / "runner-settings.json", R"({"idleMinutes":7})"));
    RemoteIdentity::setGuestCeilingMB(0);
    // runnerSettings returns what is stored, unvalidated: the 7 survives the writing of the other
    // setting, although idleMinutes() would read it as 10.
    EXPECT_EQ(RemoteIdentity::runnerSettings().idleMinutes, 7);
    EXPECT_EQ(RemoteIdentity::runnerSettings().guestCeilingMB, 0);
    RemoteIdentity::setIdleMinutes(12);
    // Setting does validate: 12 is stored as 10, while 30 below is kept.
    EXPECT_EQ(RemoteIdentity::runnerSettings().idleMinutes, 10);
    RemoteIdentity::setIdleMinutes(30);
    EXPECT_EQ(RemoteIdentity::idleMinutes(), 30);
}

}  // namespace
}  // namespace remoteDevicesTest
