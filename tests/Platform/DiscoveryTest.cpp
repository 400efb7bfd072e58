/*
 * Runs the same publish and browse steps against the in-memory, folder and Avahi registries and
 * checks the sets of services a browse reports. A publication lasts as long as the handle publish
 * returns, so the tests withdraw one by resetting the handle or leaving its scope. Reports are
 * gathered under a lock in Seen, and the test's thread blocks there until the latest set matches.
 * Each change is waited for before the next is made, so that every step is observed by itself.
 */
#include "Platform/Discovery.hpp"

#include "ChildProcess.hpp"
#include "FakeAvahi.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace discoveryTest {
namespace {

using namespace std::chrono_literals;
using Discovery::Service;

// Every set a browse reported, for a test to wait on.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<Service>> sets;

    // The callback holds a pointer to this object, so a Seen is declared before its browse and is
    // destroyed after it.
    Discovery::Results results() {
        return [this](std::vector<Service> found) {
            std::lock_guard lock(mutex);
            sets.push_back(std::move(found));
            changed.notify_all();
        };
    }
    // Waits until the latest set is `expected`.
    bool latestIs(const std::vector<Service>& expected) {
        // Sets compare in order, element by element. The check for an empty list keeps an expected
        // {} from matching before anything has been reported. Sets passed through on the way are
        // not checked, and after 20 seconds without a match the result is false.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return !sets.empty() && sets.back() == expected; });
    }
};

Service lintra(std::uint16_t port, std::string id) {
    return Service{"Mac", "_lintra._tcp", "127.0.0.1", port, {{"id", std::move(id)}}};
}

TEST(Discovery, ABrowseSeesTheFullSetOfItsTypeAsPublicationsComeAndGo) {
    TestFolder folder;
    const std::pair<const char*, std::shared_ptr<Discovery::Registry>> registries[] = {
        {"memory", Discovery::inMemory()}, {"folder", Discovery::folder(folder / "entries")}};
    for (const auto& [name, registry] : registries) {
        SCOPED_TRACE(name);
        Seen seen;
        auto browse = registry->browse("_lintra._tcp", seen.results());
        // A browse reports even when it finds nothing, so the empty set arrives before the first
        // publication.
        ASSERT_TRUE(seen.latestIs({}));
        // Published ahead of the awaited service, so a browse that ignored the type would show it
        // in the next set.
        auto other = registry->publish("Mac", "_other._tcp", 1, {});
        auto first = registry->publish("Mac", "_lintra._tcp", 4000, {{"id", "0a1b2c3d-4e5"}});
        ASSERT_TRUE(seen.latestIs({lintra(4000, "0a1b2c3d-4e5")}));
        {
            auto second = registry->publish("Mac", "_lintra._tcp", 4001, {{"id", "ffffffff-fff"}});
            ASSERT_TRUE(seen.latestIs({lintra(4000, "0a1b2c3d-4e5"), lintra(4001, "ffffffff-fff")}));
        }
        ASSERT_TRUE(seen.latestIs({lintra(4000, "0a1b2c3d-4e5")}));
        first.reset();
        ASSERT_TRUE(seen.latestIs({}));
    }
}

TEST(Discovery, AFolderIsSharedBetweenProcessesAndAnEndedPublishersEntryIsNotFound) {
    TestFolder folder;
    auto registry = Discovery::folder(folder / "entries");
    Seen seen;
    auto browse = registry->browse("_lintra._tcp", seen.results());
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A child publishes and waits until told to end; its entry outlives it on disk.
    ChildGuard child = startChild([&] {
        auto other = Discovery::folder(folder / "entries");
        auto held = other->publish("Mac", "_lintra._tcp", 4002, {{"id", "0a1b2c3d-4e5"}});
        char byte;
        (void)::read(pipeFds[0], &byte, 1);
        // Ending this way runs no destructors, so held never withdraws its entry.
        std::_Exit(0);  // leaves the entry behind, as a killed process would
        return 0;
    });
    ASSERT_TRUE(seen.latestIs({lintra(4002, "0a1b2c3d-4e5")}));
    // The child is released only after its entry was seen; otherwise the empty set expected at the
    // end could be the one from before it published.
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    EXPECT_EQ(waitChild(child), 0);
    ASSERT_TRUE(seen.latestIs({}));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(Discovery, WithoutABusAPublicationDoesNothingAndNothingThrows) {
    auto avahi = Discovery::avahi("unix:path=/nonexistent/bus");
    // The block also covers the release of both handles as it closes.
    EXPECT_NO_THROW({
        auto held = avahi->publish("Mac", "_lintra._tcp", 4000, {{"id", "x"}});
        Seen seen;
        auto browse = avahi->browse("_lintra._tcp", seen.results());
    });
}

TEST(Discovery, AvahisEntryGroupsAndBrowserCarryTheServicesAndTheirTxtRecords) {
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    fakeAvahi::FakeAvahi daemon(bus.address);
    ASSERT_TRUE(daemon.ready());
    auto avahi = Discovery::avahi(bus.address);
    // Published before the browse starts, so it has to come from the browser's initial listing,
    // while the second service below arrives as a later change.
    auto first = avahi->publish("Mac", "_lintra._tcp", 4000, {{"id", "0a1b2c3d-4e5"}});
    auto other = avahi->publish("Printer", "_ipp._tcp", 631, {});
    Seen seen;
    auto browse = avahi->browse("_lintra._tcp", seen.results());
    ASSERT_TRUE(seen.latestIs({lintra(4000, "0a1b2c3d-4e5")}));
    {
        // The value a=b shows that a TXT record is split at its first equals sign only.
        auto second = avahi->publish("Mini", "_lintra._tcp", 4001, {{"id", "ffffffff-fff"}, {"v", "a=b"}});
        Service mini{"Mini", "_lintra._tcp", "127.0.0.1", 4001, {{"id", "ffffffff-fff"}, {"v", "a=b"}}};
        ASSERT_TRUE(seen.latestIs({lintra(4000, "0a1b2c3d-4e5"), mini}));
    }
    ASSERT_TRUE(seen.latestIs({lintra(4000, "0a1b2c3d-4e5")}));
    first.reset();
    ASSERT_TRUE(seen.latestIs({}));
}

}  // namespace
}  // namespace discoveryTest
