/*
 * Checks how LinkQuota turns cached AI quota data into rows for a remote device, and when it has
 * stale data read again. remoteQuota() answers from the cache without waiting and, if a provider
 * is stale, starts a re-read on another thread. Rereads stands in for that work: it counts runs
 * and holds them until release(), so a test can ask again in the middle of one. The rows test uses
 * freshly tried providers and a re-read that does nothing, leaving just the conversion to check.
 */
#include "LinkCore/LinkQuota.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace linkQuotaTest {
namespace {

using Kind = AIQuota::Window::Kind;

const Date now = Clock::fromSecondsSince1970(1'800'000'000);
Date at(double seconds) { return now + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }

// Re-reads that wait until the test lets them go, counted.
struct Rereads {
    std::mutex m;
    std::condition_variable changed;
    int started = 0, finished = 0;
    bool go = false;

    void run() {
        std::unique_lock lock(m);
        ++started;
        changed.notify_all();
        // The wait is bounded so that a test that fails before release() does not hang. go stays
        // true once set, so later runs pass straight through.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return go; });
        ++finished;
        changed.notify_all();
    }
    void release() {
        std::lock_guard lock(m);
        go = true;
        changed.notify_all();
    }
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock lock(m);
        // The condition is called with m held, so it may read the counters directly but must not
        // lock m itself.
        return changed.wait_for(lock, limit, condition);
    }
};

TEST(LinkQuota, OnlyTheFirstStaleProviderCountsAndOneRereadRunsAtATime) {
    // The limit is 900 s: exactly 900 is still fresh, 900.5 is stale, and so is a provider never
    // tried.
    const struct {
        std::optional<double> triedAgo;
        bool stale;
    } cases[] = {{900, false}, {900.5, true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        // Shared with the re-read closure, which keeps it alive if a run is still going when the
        // loop iteration ends.
        auto rereads = std::make_shared<Rereads>();
        AIQuota cache;
        cache.providers = {AIQuota::Provider("claude", {}, std::nullopt, std::nullopt,
                                             c.triedAgo ? std::optional(at(-*c.triedAgo)) : std::nullopt),
                           AIQuota::Provider("codex")};  // never tried: stale too, but only one re-read
        if (!c.stale) cache.providers.pop_back();
        LinkQuota quota({[&] { return cache; }, [] { return std::vector<AIQuotaHistory::Point>{}; },
                         [rereads](const std::vector<std::string>&) { rereads->run(); }});
        // A stale cache still gives its rows; the held re-read does not delay the answer.
        ASSERT_TRUE(quota.remoteQuota(now, AIQuota::knownProviders()));
        ASSERT_TRUE(quota.remoteQuota(now, AIQuota::knownProviders()));  // while the first still runs
        if (!c.stale) {
            std::lock_guard lock(rereads->m);
            EXPECT_EQ(rereads->started, 0);
            continue;
        }
        ASSERT_TRUE(rereads->waitFor([&] { return rereads->started == 1; }));
        rereads->release();
        ASSERT_TRUE(rereads->waitFor([&] { return rereads->finished == 1; }));
        // Once it is over, a call that still finds a stale provider starts the next one.
        bool started = false;
        // finished is counted inside run(), before LinkQuota can know that the run is over, so an
        // early call may start nothing. Hence the retries, up to 1200 waits of 50 ms, about 60 s.
        for (int i = 0; i < 1200 && !started; ++i) {
            quota.remoteQuota(now, AIQuota::knownProviders());
            started = rereads->waitFor([&] { return rereads->started == 2; }, std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(started);
        std::lock_guard lock(rereads->m);
        EXPECT_EQ(rereads->started, 2);
    }
}

TEST(LinkQuota, AnEmptyCacheGivesNothingAndStartsARereadOfTheGivenProviders) {
    auto rereads = std::make_shared<Rereads>();
    rereads->go = true;
    std::vector<std::string> asked;
    std::mutex am;
    LinkQuota quota({[] { return AIQuota{}; }, [] { return std::vector<AIQuotaHistory::Point>{}; },
                     [rereads, &asked, &am](const std::vector<std::string>& ids) {
                         {
                             std::lock_guard lock(am);
                             // Stored before run() counts itself finished, so the wait below
                             // guarantees that asked is set when it is read.
                             asked = ids;
                         }
                         rereads->run();
                     }});
    EXPECT_FALSE(quota.remoteQuota(now, {"claude", "agy"}));
    ASSERT_TRUE(rereads->waitFor([&] { return rereads->finished == 1; }));
    std::lock_guard lock(am);
    EXPECT_EQ(asked, (std::vector<std::string>{"claude", "agy"}));
}

TEST(LinkQuota, RowsCarryTheMainWindowsFiveHourFirstWithTheForecastAndFailures) {
    AIQuota cache;
    cache.providers = {
        AIQuota::Provider("claude",
                          {AIQuota::Window(Kind::week, std::nullopt, 70, at(86400)),
                           AIQuota::Window(Kind::fiveHour, "opus", 10, at(3600)),
                           AIQuota::Window(Kind::fiveHour, std::nullopt, 40, at(4 * 3600))},
                          at(-60), std::nullopt, now),
        AIQuota::Provider("agy", {AIQuota::Window(Kind::week, "pro", 90, std::nullopt)}, at(-60), "timed out", now),
        AIQuota::Provider("other", {}, std::nullopt, std::nullopt, now),
    };
    // The five-hour window fell from 80 to 40 in the last hour: empty in one more hour,
    // before its reset in four.
    const std::vector<AIQuotaHistory::Point> points = {
        {"claude|fiveHour|", at(-3600), 80, at(4 * 3600)},
        {"claude|fiveHour|", now, 40, at(4 * 3600)},
    };
    LinkQuota quota({[&] { return cache; }, [&] { return points; }, [](const std::vector<std::string>&) {}});
    std::optional<RemoteQuota> rows = quota.remoteQuota(now, AIQuota::knownProviders());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->providers.size(), 3u);

    const RemoteQuota::Provider& claude = rows->providers[0];
    EXPECT_EQ(claude.name, "Claude");
    ASSERT_EQ(claude.windows.size(), 2u);  // the scoped window is left out
    // The cache lists the week first; the rows put the five-hour window ahead of it.
    EXPECT_FALSE(claude.windows[0].week);
    EXPECT_EQ(claude.windows[0].remaining, 40);
    EXPECT_EQ(claude.windows[0].runsOut, at(3600));
    EXPECT_TRUE(claude.windows[1].week);
    EXPECT_EQ(claude.windows[1].resets, at(86400));
    // The history has no points for the weekly window, so it gets no forecast.
    EXPECT_FALSE(claude.windows[1].runsOut);
    EXPECT_EQ(claude.readAt, at(-60));
    // A provider without an error leaves failed unset rather than false, and the JSON check at the
    // end shows that the wire form has no such entry either.
    EXPECT_FALSE(claude.failed.has_value());

    const RemoteQuota::Provider& agy = rows->providers[1];
    EXPECT_EQ(agy.name, "Gemini");
    ASSERT_EQ(agy.windows.size(), 1u);  // every window scoped: all are listed
    EXPECT_FALSE(agy.windows[0].resets);
    EXPECT_EQ(agy.failed, true);

    // An id without a display name of its own is shown as it stands.
    EXPECT_EQ(rows->providers[2].name, "other");
    EXPECT_TRUE(rows->providers[2].windows.empty());
    const std::string json = Json::toJson(*rows, Json::Form::wire).value_or("");
    EXPECT_EQ(json.find("\"failed\":false"), std::string::npos);
}

}  // namespace
}  // namespace linkQuotaTest
