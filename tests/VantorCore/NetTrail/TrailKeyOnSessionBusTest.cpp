// The trail key in a real Secret Service: gnome-keyring on the test's own session bus
// (dbus-run-session), with a scratch home, driven through the trail driver from outside.

#include "Platform/Files.hpp"
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace trailKeyOnSessionBusTest {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just as an empty file does, because the
// stream iterator is then at its end from the start.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The result is the exit status of the last command in the pipe, so it is true just when grep
// finds "true" in the reply. NameHasOwner asks the bus itself and does not start the service, so
// polling it has no side effect. With no bus to ask, nothing matches and the answer is false.
bool secretServiceOwned() {
    return std::system("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                       "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null "
                       "| grep -q true") == 0;
}

class TrailKeyOnSessionBus : public ::testing::Test {
protected:
    // Everything the keyring daemon and the driver need to know about the scratch home goes
    // through the environment. It therefore has to be set here, before a test forks or runs a
    // command, since children inherit it as it stands at that moment.
    void SetUp() override {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus || std::system("command -v gnome-keyring-daemon >/dev/null") != 0)
            GTEST_SKIP() << "needs a session bus of its own and gnome-keyring";
        fs::create_directories(folder_ / "run");
        ::chmod((folder_ / "run").c_str(), 0700);
        ::setenv("HOME", folder_.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("TAVVAN_STORE_DIR", VantorStore::directory().c_str(), 1);
        // No newline ends the password, as the daemon would take it for part of the password. The
        // temporary stream closes at the end of this statement, so the file is complete before a
        // child opens it.
        std::ofstream(folder_ / "password") << "secret words";
    }
    // GoogleTest calls this after a skipped SetUp or a failed assertion too, so no daemon outlives
    // its test; with none started, keyring_ is 0 and nothing happens.
    void TearDown() override { stopKeyring(); }

    void startKeyring(bool unlock) {
        keyring_ = ::fork();
        if (keyring_ == 0) {
            int in = ::open((folder_ / "password").c_str(), O_RDONLY);
            int out = ::open("/dev/null", O_WRONLY);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // With --unlock the daemon reads the password from standard input, which is the
            // password file by now. Without it the keyring stays locked. --foreground keeps the
            // daemon in this very process, so keyring_ is the pid to signal and wait for.
            if (unlock)
                ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
                         "--components=secrets", nullptr);
            else
                ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--components=secrets",
                         nullptr);
            ::_exit(127);
        }
        // Waits at most 1200 x 50 ms, one minute, for the daemon to claim its name; a driver run
        // before that would find no service.
        for (int i = 0; i < 1200 && !secretServiceOwned(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(secretServiceOwned());
    }

    void stopKeyring() {
        // The guard matters beyond saving work: kill with pid 0 would signal the test's whole
        // process group, and with -1 nearly every process of the user.
        if (keyring_ <= 0) return;
        ::kill(keyring_, SIGTERM);
        int status = 0;
        ::waitpid(keyring_, &status, 0);
        keyring_ = 0;
        // The name must be free before a new daemon starts, or the wait in startKeyring would be
        // satisfied by the old owner.
        for (int i = 0; i < 1200 && secretServiceOwned(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    struct DriverRun {
        int status;
        std::string out;
        std::string err;
    };

    // Runs the driver once to its end, with the input as its script, one command or event to a
    // line. The in, out and err files are overwritten by each run, so the texts are read back
    // before returning. A status of -1 means the shell did not exit normally.
    DriverRun book(const std::string& input) {
        std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "trail-driver").string();
        std::ofstream(folder_ / "in", std::ios::trunc) << input;
        std::string command = "'" + driver + "' book --secret-service --learning-hours 0 < '" +
                              (folder_ / "in").string() + "' > '" + (folder_ / "out").string() + "' 2> '" +
                              (folder_ / "err").string() + "'";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder_ / "out"), slurp(folder_ / "err")};
    }

    static std::string agentEvent() {
        const long long now = static_cast<long long>(Clock::secondsSince1970(Clock::now()));
        return "{\"ev\":\"new\",\"t\":" + std::to_string(now) +
               ",\"id\":1,\"processID\":5,\"remoteAddress\":\"9.9.9.9:53\",\"ai\":{\"pid\":5,\"name\":\"claude\"}}\n";
    }

    // The count is taken from grep's output and not from the exit status, because grep -c prints 0
    // but exits with 1 when nothing matches.
    int items() {
        std::string command = "secret-tool search --all service com.plorva.TavrinVantor.nettrail 2>&1 | grep -c "
                              "'^label = Tavrin Kelvane network trail' > '" +
                              (folder_ / "count").string() + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
        return std::atoi(slurp(folder_ / "count").c_str());
    }

    // An empty result means the file was read and carries no signature. An unreadable file gives a
    // text instead, so EXPECT_FALSE(signature()) cannot pass merely because the file is missing or
    // broken.
    static std::optional<std::string> signature() {
        std::optional<KnownOwners> known = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
        if (!known) return "(unreadable)";
        return known->signature;
    }

    TestFolder folder_;
    pid_t keyring_ = 0;
};

// The steps build on each other: the first run makes the key and the signed files, the second
// finds both, the locked run leaves the files unsigned, and the last signs them again. The scratch
// home is kept across the daemon restarts, so the key is still there to be found.
TEST_F(TrailKeyOnSessionBus, TheKeyIsMadeOnceAndALockedKeyringIsRefused) {
    startKeyring(true);
    DriverRun first = book(agentEvent() + "expect Example Owner\n");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err.find("keyring"), std::string::npos) << first.err;
    EXPECT_EQ(items(), 1);
    EXPECT_TRUE(signature());
    EXPECT_EQ(slurp(NetTrailFiles::known()), slurp(NetTrailFiles::knownCopy()));

    DriverRun second = book("reload\n");
    EXPECT_EQ(second.out, "");  // the files verify under the same key
    EXPECT_EQ(second.err.find("keyring"), std::string::npos) << second.err;
    EXPECT_EQ(items(), 1);

    stopKeyring();
    startKeyring(false);
    DriverRun locked = book("reload\n");
    // A refused key is reported on standard error but does not fail the run.
    EXPECT_EQ(locked.status, 0);
    EXPECT_NE(locked.err.find("keyring refused the signing key"), std::string::npos) << locked.err;
    EXPECT_FALSE(signature());
    EXPECT_EQ(slurp(NetTrailFiles::known()), slurp(NetTrailFiles::knownCopy()));

    // Unlocked again: the unsigned files are taken and signed, nothing is reported.
    stopKeyring();
    startKeyring(true);
    DriverRun unlocked = book("reload\n");
    EXPECT_EQ(unlocked.out, "");
    EXPECT_EQ(unlocked.err.find("keyring"), std::string::npos) << unlocked.err;
    EXPECT_TRUE(signature());
    std::optional<KnownOwners> known = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    ASSERT_TRUE(known);
    // The owner entered in the first run is still there after the unsigned spell, so losing the
    // signature did not cost the content.
    EXPECT_EQ(known->expected, std::vector<std::string>{"Example Owner"});
}

// The variable stays unset for the rest of the process, and SetUp skips without it, so tests that
// need the bus have to run before this one.
TEST_F(TrailKeyOnSessionBus, WithoutABusTheKeyIsRefusedAtOnce) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DriverRun r = book("reload\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("keyring refused the signing key"), std::string::npos) << r.err;
    EXPECT_FALSE(signature());
}

}  // namespace

}  // namespace trailKeyOnSessionBusTest
