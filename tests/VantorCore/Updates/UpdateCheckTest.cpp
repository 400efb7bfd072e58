/*
 * Runs the update check against made-up feeds: a `fetch` function in each input stands in for the
 * network, so the tests decide what a feed answers or when it fails. `Apps` supplies the two
 * things a check takes, the list of installed apps and a catalogue over the desktop entries that
 * hold their feed keys. `appcast` builds answers for other apps' feeds, while the `OwnFeed`
 * fixture signs answers for the product's feed and passes an empty app list, so its reports
 * concern the product alone.
 */
#include "SigningKey.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace updateCheckTest {
namespace {

// Apps with desktop entries in a folder of the test's own.
class Apps {
public:
    // Writes the desktop entry and lists the app under the same `id`, which serves as file name,
    // entry name and bundle ID. `keys` is appended as it stands, so several keys need a newline
    // between them. Pass `std::nullopt` for an app without a version; leaving the argument out
    // gives "1.0".
    void add(const std::string& id, const std::string& path, const std::string& keys, std::optional<std::string> version = "1.0") {
        // The stream is a temporary, so the entry is flushed and closed at the end of this
        // statement, before a catalogue can look for it.
        std::ofstream(folder_ / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=/bin/true\n"
                                                   << keys;
        Uninstall::App app;
        app.name = id;
        app.path = path;
        app.bundleID = id;
        app.version = std::move(version);
        apps_.push_back(app);
    }
    // Builds a fresh catalogue over the test's folder alone; call it after the last `add`, so that
    // the entries are already on disk.
    AppRoots::Catalogue catalogue() const {
        AppRoots::Places places;
        places.applicationFolders = {folder_.path().string()};
        return AppRoots::Catalogue(places);
    }
    const std::vector<Uninstall::App>& list() const { return apps_; }

private:
    TestFolder folder_;
    std::vector<Uninstall::App> apps_;
};

std::string appcast(const std::string& build, const std::string& version) {
    return "<rss><channel><item><sparkle:version>" + build + "</sparkle:version><sparkle:shortVersionString>" + version +
           "</sparkle:shortVersionString><sparkle:releaseNotesLink>https://notes/" + version +
           "</sparkle:releaseNotesLink></item></channel></rss>";
}

// An https feed is all an app needs to be asked: without a version it is still asked (and
// judged by its build, or found to have nothing to compare).
TEST(UpdateCandidates, OnlyAppsWithAnHttpsFeedOutsideSandboxes) {
    Apps apps;
    apps.add("Feed", "/opt/feed", "X-SUFeedURL=https://feeds.test/a.xml\nX-CFBundleVersion=120\n");
    apps.add("Plain", "/opt/plain", "X-SUFeedURL=http://feeds.test/a.xml\n");
    apps.add("NoVersion", "/opt/noversion", "X-SUFeedURL=https://feeds.test/a.xml\n", std::nullopt);
    apps.add("Flat", "/home/u/.local/share/flatpak/app/Flat", "X-SUFeedURL=https://feeds.test/a.xml\n");
    apps.add("Snap", "/snap/snap", "X-SUFeedURL=https://feeds.test/a.xml\n");
    apps.add("Nothing", "/opt/nothing", "");
    const auto found = AppUpdates::candidates(apps.list(), apps.catalogue());
    // Of the six apps, "Plain" drops out for its http feed, "Flat" and "Snap" for their paths, and
    // "Nothing" for having no feed. The two left keep the order in which they were added.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].app.name, "Feed");
    EXPECT_EQ(found[0].build, "120");
    EXPECT_EQ(found[0].feed, "https://feeds.test/a.xml");
    EXPECT_EQ(found[0].source, AppUpdates::Source::sparkle);
    EXPECT_EQ(found[1].app.name, "NoVersion");
    EXPECT_EQ(found[1].build, std::nullopt);
}

TEST(UpdateCheck, AnAppWithABuildButNoVersionShowsItsBuildAndOneWithNeitherIsAskedForNothing) {
    Apps apps;
    apps.add("build-only", "/opt/build-only", "X-SUFeedURL=https://feeds.test/x\nX-CFBundleVersion=129\n", std::nullopt);
    apps.add("bare", "/opt/bare", "X-SUFeedURL=https://feeds.test/x\n", std::nullopt);
    AppUpdates::CheckInput input;
    input.fetch = [](const std::string&) { return appcast("130", "2.1"); };
    const AppUpdates::Report report = AppUpdates::check(apps.list(), apps.catalogue(), input);
    ASSERT_EQ(report.updates.size(), 1u);
    EXPECT_EQ(report.updates[0].name, "build-only");
    // With no version to show, the build takes its place. Build 130 against 129 makes this an
    // update, while "bare" has nothing to hold against the feed yet still counts as checked.
    EXPECT_EQ(report.updates[0].installed, "129");
    EXPECT_EQ(report.updates[0].available, "2.1");
    EXPECT_EQ(report.checked, 2);
    EXPECT_EQ(report.notChecked, 0);
}

TEST(UpdateCheck, AsksAtMostFourAtOnceAndReportsSortedOutcomes) {
    Apps apps;
    const std::map<std::string, std::string> feeds = {
        {"b", appcast("130", "2.1")},  // newer build: an update
        {"a", appcast("120", "2.0")},  // same build: nothing
        {"c", "not xml"},              // unreadable appcast: nothing
    };
    // Ten apps are more than the limit of four, so the limit has to take effect. The id ends the
    // feed URL, which lets `fetch` tell the apps apart.
    for (const char* id : {"b", "a", "c", "down", "e", "f", "g", "h", "i", "j"})
        apps.add(id, std::string("/opt/") + id, std::string("X-SUFeedURL=https://feeds.test/") + id + "\nX-CFBundleVersion=120\n");
    // Atomic because `fetch` runs on several threads at once.
    std::atomic<int> now{0}, most{0};
    AppUpdates::CheckInput input;
    // Two waits of zero allow the failing feed its retries without slowing the test.
    input.retryWaits = {0, 0};
    input.fetch = [&](const std::string& url) {
        const int at = ++now;
        // Raises `most` to `at` unless another thread has already stored as much. A failed
        // exchange reloads `seen`, so with `at` 3 and a stored 4 the loop ends and the 4 stays.
        for (int seen = most; at > seen && !most.compare_exchange_weak(seen, at);) {
        }
        // Holding the call open makes the calls overlap; instant answers could end before the next
        // one starts, and the peak would stay below four.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Counted down before the throw below, so the failing feed does not stay in the count.
        --now;
        const std::string id = url.substr(url.rfind('/') + 1);
        if (id == "down") throw SelfUpdate::Failure("HTTP status 500");
        auto it = feeds.find(id);
        return it == feeds.end() ? appcast("100", "1.0") : it->second;
    };
    const AppUpdates::Report report = AppUpdates::check(apps.list(), apps.catalogue(), input);
    EXPECT_EQ(most.load(), 4);
    ASSERT_EQ(report.updates.size(), 1u);
    // The builds decide, 130 against 120, but the versions are shown because they differ: "1.0" to
    // "2.1".
    EXPECT_EQ(report.updates[0], (AppUpdates::Update{"b", "/opt/b", "1.0", "2.1", AppUpdates::Source::sparkle,
                                                     "https://notes/2.1", std::nullopt}));
    // Only a feed that could not be fetched is named; the unreadable answer for "c" is not. Both
    // are among the ten checked.
    EXPECT_EQ(report.failed, std::vector<std::string>{"down"});
    EXPECT_EQ(report.checked, 10);
    EXPECT_EQ(report.notChecked, 0);
    EXPECT_EQ(report.testFlight, std::vector<std::string>{});
}

// Updates are listed in the locale's case-insensitive order, digits compared as characters.
TEST(UpdateCheck, UpdatesAreListedInTheCaseInsensitiveOrder) {
    Apps apps;
    for (const char* name : {"App 9", "app 2", "App 10", "Beta"})
        apps.add(name, std::string("/opt/") + name, "X-SUFeedURL=https://feeds.test/x\nX-CFBundleVersion=120\n");
    AppUpdates::CheckInput input;
    input.fetch = [](const std::string&) { return appcast("130", "2.1"); };
    const AppUpdates::Report report = AppUpdates::check(apps.list(), apps.catalogue(), input);
    std::vector<std::string> names;
    for (const AppUpdates::Update& update : report.updates) names.push_back(update.name);
    // "1" sorts before "2" and "2" before "9", so "App 10" leads. An order by case would put "app
    // 2" after "Beta".
    EXPECT_EQ(names, (std::vector<std::string>{"App 10", "app 2", "App 9", "Beta"}));
}

TEST(UpdateCheck, ComparesByVersionWhenTheAppHasNoBuild) {
    Apps apps;
    apps.add("older", "/opt/older", "X-SUFeedURL=https://feeds.test/x\n", "2.0");
    apps.add("same", "/opt/same", "X-SUFeedURL=https://feeds.test/x\n", "2.1");
    AppUpdates::CheckInput input;
    // Build 5 must not be compared with an installed version: 5 is above 2.1, and "same" would
    // then be listed too.
    input.fetch = [](const std::string&) { return appcast("5", "2.1"); };
    const AppUpdates::Report report = AppUpdates::check(apps.list(), apps.catalogue(), input);
    ASSERT_EQ(report.updates.size(), 1u);
    EXPECT_EQ(report.updates[0].name, "older");
    EXPECT_EQ(report.updates[0].available, "2.1");
}

TEST(UpdateCheck, RetriesAFailedFeedReadBeforeGivingUp) {
    int attempts = 0;
    // The return type is spelled out because this body only throws; it would otherwise be deduced
    // as void and not fit a reader that returns text.
    EXPECT_THROW(AppUpdates::retriedRead("https://x/", [&](const std::string&) -> std::string {
        ++attempts;
        throw SelfUpdate::Failure("down");
    }, {0, 0}), SelfUpdate::Failure);
    // One first attempt plus one for each of the two waits.
    EXPECT_EQ(attempts, 3);
    attempts = 0;
    EXPECT_EQ(AppUpdates::retriedRead("https://x/", [&](const std::string&) -> std::string {
        if (++attempts < 3) throw SelfUpdate::Failure("down");
        return "ok";
    }, {0, 0}), "ok");
}

// The product's own feed, signed by keys of the test.
class OwnFeed : public ::testing::Test {
protected:
    // An empty `document` makes the fetch fail; otherwise it is the feed's whole answer. `version`
    // and `build` describe the installed copy.
    AppUpdates::Report checkWith(const std::optional<std::string>& document, const std::string& version, const std::string& build) {
        AppUpdates::CheckInput input;
        // `maker` and `second` are both accepted keys; `stranger` is left out, so its signature
        // must not count.
        input.settings = SelfUpdate::Settings{"updates.test", "www.test", SelfUpdate::keysFromHex(maker.publicHex() + "," + second.publicHex())};
        input.own = AppUpdates::Own{version, build, "/opt/tavrin-kelvane"};
        input.fetch = [document](const std::string& url) {
            // A read of another address would fail here, which also shows that a check does not
            // fetch the release archive. An ASSERT could not be used, as it returns void from a
            // function that returns a string.
            EXPECT_EQ(url, "https://updates.test/apps/vantor/version.json");
            if (!document) throw SelfUpdate::Failure("HTTP status 404");
            return *document;
        };
        return AppUpdates::check({}, apps.catalogue(), input);
    }
    std::string feed(const SigningKey& key, const std::string& version, const std::string& build) {
        return key.feed(version, build, "https://updates.test/r.tar.gz", std::string(64, 'b'));
    }
    SigningKey maker, second, stranger;
    Apps apps;
};

TEST_F(OwnFeed, ListsAHigherBuildOfTheSameVersion) {
    for (const SigningKey* key : {&maker, &second}) {
        const AppUpdates::Report report = checkWith(feed(*key, "1.0", "11"), "1.0", "10");
        ASSERT_EQ(report.updates.size(), 1u);
        const AppUpdates::Update& u = report.updates[0];
        EXPECT_EQ(u.name, "Tavrin Kelvane");
        EXPECT_EQ(u.source, AppUpdates::Source::tavrin);
        EXPECT_EQ(u.link, "https://www.test/");
        // The same version reads with its builds.
        EXPECT_EQ(u.installed, "1.0 (10)");
        EXPECT_EQ(u.available, "1.0 (11)");
        // Stops the test here if there is no release, since the next line dereferences it.
        ASSERT_TRUE(u.release);
        EXPECT_EQ(u.release->build, "11");
        EXPECT_EQ(report.checked, 1);
    }
}

TEST_F(OwnFeed, CountsTheProductAndNamesItWhenTheFeedFailsOrIsNotTheMakers) {
    // The four answers are a failed fetch, a well-formed feed signed by a key not in the settings,
    // one with no signature, and an empty object.
    for (const std::optional<std::string>& document :
         {std::optional<std::string>(), std::optional(stranger.feed("2.0", "20", "https://updates.test/r", std::string(64, 'b'))),
          std::optional<std::string>(R"({"version":"2.0","url":"https://updates.test/r","sha256":")" + std::string(64, 'b') + "\"}"),
          std::optional<std::string>("{}")}) {
        const AppUpdates::Report report = checkWith(document, "1.0", "10");
        EXPECT_TRUE(report.updates.empty());
        EXPECT_EQ(report.failed, std::vector<std::string>{"Tavrin Kelvane"});
        EXPECT_EQ(report.checked, 1);
    }
}

TEST_F(OwnFeed, DoesNotListAnOlderRelease) {
    const AppUpdates::Report report = checkWith(feed(maker, "1.0", "10"), "1.1", "12");
    EXPECT_TRUE(report.updates.empty());
    // The signature holds, so 1.0 (10) against an installed 1.1 (12) is an ordinary answer with
    // nothing to offer, not a failure.
    EXPECT_TRUE(report.failed.empty());
}

}  // namespace
}  // namespace updateCheckTest
