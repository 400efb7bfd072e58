/*
 * Pins how quota figures are judged, chosen and stored. A provider holds windows and the time they
 * were read; state decides whether a window's figure still holds at a given moment, main picks the
 * windows to show, and tightest takes the lowest known share among those. The last test fixes the
 * exact JSON text, since a change there would affect documents already saved.
 */
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Quota/AIQuota.hpp"

#include <gtest/gtest.h>

namespace aIQuotaModelTest {
namespace {

using Kind = AIQuota::Window::Kind;
using State = AIQuota::WindowState;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// A missing `read` means that the provider was never read, so none of its figures can be known.
AIQuota::Provider readAt(std::vector<AIQuota::Window> windows, std::optional<Date> read) {
    return AIQuota::Provider{"claude", std::move(windows), read};
}

// A figure goes out of date only when a reset lies between the reading and now. Read at 900 with a
// reset at 1000, it holds at 999 and needs a refresh at 1000 exactly.
TEST(AIQuotaModel, WindowStatesFollowTheReadingAndTheReset) {
    const AIQuota::Window resetting(Kind::fiveHour, std::nullopt, 40, at(1000));
    const AIQuota::Window plain(Kind::week, std::nullopt, 70);

    EXPECT_EQ(readAt({resetting}, std::nullopt).state(resetting, at(0)), State::unknown());
    EXPECT_EQ(readAt({resetting}, std::nullopt).tightest(at(0)), std::nullopt);
    // Read before the reset: known until the reset, then in need of a new reading.
    EXPECT_EQ(readAt({resetting}, at(900)).state(resetting, at(999)), State::known(40));
    EXPECT_EQ(readAt({resetting}, at(900)).state(resetting, at(1000)), State::needsRefresh());
    // Read at or after the reset instant: the figure is current.
    EXPECT_EQ(readAt({resetting}, at(1000)).state(resetting, at(5000)), State::known(40));
    // Without a reset time nothing makes the figure expire, even a billion seconds later.
    EXPECT_EQ(readAt({plain}, at(0)).state(plain, at(1e9)), State::known(70));
}

TEST(AIQuotaModel, MainWindowsAndTheTightestOne) {
    const AIQuota::Window weekScoped(Kind::week, "model-x", 5);
    const AIQuota::Window week(Kind::week, std::nullopt, 30);
    const AIQuota::Window fiveHour(Kind::fiveHour, std::nullopt, 30);
    const AIQuota::Window fiveScoped(Kind::fiveHour, "model-y", 50);

    // Windows without a scope push the scoped ones out of `main`, so the 5 left for model-x does
    // not make it the tightest. The five-hour window leads whatever the order given.
    const AIQuota::Provider mixed = readAt({weekScoped, week, fiveHour}, at(0));
    EXPECT_EQ(mixed.main(), (std::vector<AIQuota::Window>{fiveHour, week}));
    // Equal shares: the five-hour window comes first in `main`.
    EXPECT_EQ(mixed.tightest(at(10)), fiveHour);

    // With no unscoped window the scoped ones take their place, and now the 5 does count.
    const AIQuota::Provider scopedOnly = readAt({weekScoped, fiveScoped}, at(0));
    EXPECT_EQ(scopedOnly.main(), (std::vector<AIQuota::Window>{fiveScoped, weekScoped}));
    EXPECT_EQ(scopedOnly.tightest(at(10)), weekScoped);

    // Its reset at 100 has passed since the reading at 0, so the window needs a refresh and cannot
    // be the tightest.
    const AIQuota::Window stale(Kind::fiveHour, std::nullopt, 10, at(100));
    EXPECT_EQ(readAt({stale}, at(0)).tightest(at(200)), std::nullopt);
}

TEST(AIQuotaModel, NamesIdentifiersAndClamping) {
    struct Case {
        const char* id;
        const char* name;
    };
    // An id without a name of its own is shown as it is.
    for (const Case& c : {Case{"claude", "Claude"}, Case{"codex", "Codex"}, Case{"agy", "Gemini"}, Case{"other", "other"}})
        EXPECT_EQ((AIQuota::Provider{c.id, {}}.name()), c.name);

    EXPECT_EQ(AIQuota::Window(Kind::fiveHour, std::nullopt, 1).id(), "fiveHour|");
    // An empty scope and a missing one give the same id, so the two cannot be told apart by it.
    EXPECT_EQ(AIQuota::Window(Kind::week, "", 1).id(), "week|");
    EXPECT_EQ(AIQuota::Window(Kind::week, "model-x", 1).id(), "week|model-x");
    // The constructor holds the share within 0 to 100.
    EXPECT_EQ(AIQuota::Window(Kind::week, std::nullopt, 130).remaining, 100);
    EXPECT_EQ(AIQuota::Window(Kind::week, std::nullopt, -5).remaining, 0);

    // Two providers share an id: the lookup returns the first, which has no reading time. It
    // respects case and gives null when nothing matches.
    const AIQuota quota{{AIQuota::Provider{"codex", {}}, AIQuota::Provider{"claude", {}}, AIQuota::Provider{"claude", {}, at(5)}}};
    ASSERT_NE(quota["claude"], nullptr);
    EXPECT_EQ(quota["claude"]->readAt, std::nullopt);
    EXPECT_EQ(quota["Claude"], nullptr);
}

TEST(AIQuotaModel, StoredForm) {
    const AIQuota quota{{AIQuota::Provider{
        "claude",
        {AIQuota::Window(Kind::fiveHour, std::nullopt, 88, at(1767628800)), AIQuota::Window(Kind::week, "model-x", 40)},
        at(1767625200), "claude exited 1", at(1767625260)}}};
    // Members are written in alphabetical order, absent values are left out, and dates are UTC
    // text: 1767625200 becomes 15:00:00Z, and the reset 3,600 seconds later 16:00:00Z.
    const std::string stored = *Json::toJson(quota, Json::Form::store);
    EXPECT_EQ(stored,
              R"({"providers":[{"error":"claude exited 1","id":"claude","readAt":"2026-01-05T15:00:00Z","triedAt":"2026-01-05T15:01:00Z",)"
              R"("windows":[{"kind":"fiveHour","remaining":88,"resets":"2026-01-05T16:00:00Z"},{"kind":"week","remaining":40,"scope":"model-x"}]}]})");
    EXPECT_EQ(Json::fromJson<AIQuota>(stored, Json::Form::store), quota);

    // Stored figures are not clamped; a kind of its own spoils the whole document.
    const auto over = Json::fromJson<AIQuota>(R"({"providers":[{"id":"x","windows":[{"kind":"week","remaining":130}]}]})",
                                              Json::Form::store);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->providers[0].windows[0].remaining, 130);
    EXPECT_FALSE(Json::fromJson<AIQuota>(R"({"providers":[{"id":"x","windows":[{"kind":"month","remaining":1}]}]})",
                                         Json::Form::store));
    // The list of windows is required, unlike the reading time and the error, which may be
    // missing.
    EXPECT_FALSE(Json::fromJson<AIQuota>(R"({"providers":[{"id":"x"}]})", Json::Form::store));
}

}  // namespace
}  // namespace aIQuotaModelTest
