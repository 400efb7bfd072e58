// The radios as nl80211 tells them, on a pair of simulated radios (mac80211_hwsim) that
// join one ad-hoc network inside a network namespace of the test's own, so the machine's
// own links are never touched. Needs root, the kernel's mac80211_hwsim module, `ip` and
// `iw`; skipped with the reason otherwise.

#include "Platform/Bounded.hpp"
#include "Platform/Nl80211.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nl80211Test {
namespace {

namespace fs = std::filesystem;

std::string programAt(const std::vector<std::string>& places) {
    for (const std::string& place : places)
        if (::access(place.c_str(), X_OK) == 0) return place;
    return {};
}

// The simulated radios' wiphys ("phy3"), as /sys/class/ieee80211 lists them.
std::vector<std::string> simulatedPhys() {
    std::vector<std::string> phys;
    std::error_code ignored;
    for (const fs::directory_entry& phy : fs::directory_iterator("/sys/class/ieee80211", ignored)) {
        const fs::path driver = fs::read_symlink(phy.path() / "device" / "driver", ignored);
        if (driver.filename() == "mac80211_hwsim") phys.push_back(phy.path().filename().string());
    }
    std::sort(phys.begin(), phys.end());
    return phys;
}

// The network link a wiphy carries.
std::string linkOf(const std::string& phy) {
    std::error_code ignored;
    for (const fs::directory_entry& link : fs::directory_iterator("/sys/class/ieee80211/" + phy + "/device/net", ignored))
        return link.path().filename().string();
    return {};
}

// Two simulated radios moved into a namespace of their own; everything is given back
// when it goes (the namespace deleted, the module unloaded when the test loaded it).
class SimulatedPair {
public:
    std::string skip;  // why the pair cannot be made here
    std::string space = "tavrin-hwsim-" + std::to_string(::getpid());
    std::vector<std::string> links;

    SimulatedPair() {
        if (::geteuid() != 0) {
            skip = "loading mac80211_hwsim and making a network namespace needs root";
            return;
        }
        modprobe_ = programAt({"/usr/sbin/modprobe", "/sbin/modprobe"});
        ip_ = programAt({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
        iw_ = programAt({"/usr/sbin/iw", "/sbin/iw", "/usr/bin/iw"});
        if (ip_.empty() || iw_.empty()) {
            skip = "needs `ip` and `iw` (scripts/install-deps installs them)";
            return;
        }
        if (fs::exists("/sys/module/mac80211_hwsim")) {
            skip = "mac80211_hwsim is loaded already: its radios are someone else's";
            return;
        }
        if (modprobe_.empty() || Bounded::run(modprobe_, {"mac80211_hwsim", "radios=2"}, 30).status != 0) {
            skip = "this kernel has no mac80211_hwsim module to load";
            return;
        }
        loaded_ = true;
        const std::vector<std::string> phys = simulatedPhys();
        if (phys.size() != 2 || Bounded::run(ip_, {"netns", "add", space}, 10).status != 0) {
            skip = "the simulated radios or the namespace could not be made";
            return;
        }
        made_ = true;
        for (const std::string& phy : phys) {
            links.push_back(linkOf(phy));
            if (Bounded::run(iw_, {"phy", phy, "set", "netns", "name", space}, 10).status != 0) {
                skip = "this iw cannot move a radio into a namespace";
                return;
            }
        }
    }
    ~SimulatedPair() {
        if (made_) Bounded::run(ip_, {"netns", "delete", space}, 10);
        if (loaded_) Bounded::run(modprobe_, {"-r", "mac80211_hwsim"}, 30);
    }
    SimulatedPair(const SimulatedPair&) = delete;
    SimulatedPair& operator=(const SimulatedPair&) = delete;

    // Runs a command inside the namespace; whether it succeeded.
    bool inside(const std::string& program, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"netns", "exec", space, program == "iw" ? iw_ : ip_});
        return Bounded::run(ip_, arguments, 10).status == 0;
    }

    // The radios as seen from inside the namespace (on a thread that enters it).
    std::vector<Nl80211::Radio> radios() {
        std::vector<Nl80211::Radio> seen;
        std::string failed;
        std::thread reader([&] {
            const int space_ = ::open(("/run/netns/" + space).c_str(), O_RDONLY | O_CLOEXEC);
            if (space_ < 0 || ::setns(space_, CLONE_NEWNET) != 0) {
                failed = "cannot enter the namespace";
            } else {
                try {
                    seen = Nl80211::radios();
                } catch (const Nl80211::Nl80211Error& e) {
                    failed = e.what();
                }
            }
            if (space_ >= 0) ::close(space_);
        });
        reader.join();
        EXPECT_EQ(failed, "");
        return seen;
    }

private:
    std::string modprobe_, ip_, iw_;
    bool loaded_ = false;
    bool made_ = false;
};

TEST(Nl80211, TwoSimulatedRadiosInOneAdHocNetworkTellChannelStationAndNoise) {
    SimulatedPair pair;
    if (!pair.skip.empty()) GTEST_SKIP() << pair.skip;
    ASSERT_EQ(pair.links.size(), 2u);
    for (const std::string& link : pair.links) {
        ASSERT_TRUE(pair.inside("iw", {"dev", link, "set", "type", "ibss"})) << link;
        ASSERT_TRUE(pair.inside("ip", {"link", "set", link, "up"})) << link;
        ASSERT_TRUE(pair.inside("iw", {"dev", link, "ibss", "join", "tavrin-test", "2412"})) << link;
    }

    // The two merge into one network once they hear each other's beacons.
    std::vector<Nl80211::Radio> radios;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto bothLinked = [&] {
        return radios.size() == 2 && radios[0].station && radios[1].station && radios[0].station->txMbps &&
               radios[1].station->txMbps;
    };
    while (!bothLinked() && std::chrono::steady_clock::now() < deadline) {
        radios = pair.radios();
        if (!bothLinked()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(bothLinked()) << "the simulated radios never heard each other";
    for (const Nl80211::Radio& radio : radios) {
        EXPECT_NE(std::find(pair.links.begin(), pair.links.end(), radio.name), pair.links.end()) << radio.name;
        EXPECT_GT(radio.index, 0);
        EXPECT_EQ(radio.type, 1u);  // NL80211_IFTYPE_ADHOC
        EXPECT_EQ(radio.frequencyMHz, 2412u);
        ASSERT_TRUE(radio.width);
        EXPECT_EQ(Nl80211::widthMHzOf(*radio.width), 20);
        EXPECT_EQ(Nl80211::channelOf(*radio.frequencyMHz), 1);
        ASSERT_TRUE(radio.station->signalDbm);
        EXPECT_LT(*radio.station->signalDbm, 0);
        EXPECT_GT(*radio.station->txMbps, 0);
        EXPECT_TRUE(radio.station->generation);
        ASSERT_TRUE(radio.noiseDbm) << "no survey of the channel in use";
        EXPECT_LT(*radio.noiseDbm, 0);
    }
}

// Outside the namespace the machine's own radios are listed, or none: never an error.
TEST(Nl80211, ThisMachinesRadiosAreListedWithoutPrivilege) {
    std::vector<Nl80211::Radio> radios;
    ASSERT_NO_THROW(radios = Nl80211::radios());
    for (const Nl80211::Radio& radio : radios) {
        EXPECT_GT(radio.index, 0);
        EXPECT_FALSE(radio.name.empty());
    }
}

}  // namespace
}  // namespace nl80211Test
