/*
 * Checks small rules around remote actions: how an action's id and a caller's label are spelled,
 * how quit requests and results look on the wire, and how long a quota reading stays usable. Apart
 * from the wire checks these are plain computations on given values, with the current time passed
 * in.
 */
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "VantorCore/Json/IsoDate.hpp"

#include <gtest/gtest.h>

namespace remoteActionsTest {
namespace {

TEST(RemoteActions, ActionIdentityIsSecondsWithAFractionAndTheName) {
    RemoteAction half{Clock::fromSecondsSince1970(30), "owner", "quit_app", "Editor", "iPhone"};
    // Whole seconds keep their ".0", so 30 gives "30.0-Editor" and not "30-Editor".
    EXPECT_EQ(half.id(), "30.0-Editor");
    RemoteAction later{Clock::fromSecondsSince1970(1767225600.5), "owner", "quit_app", "Editor", ""};
    EXPECT_EQ(later.id(), "1767225600.5-Editor");
}

TEST(RemoteActions, AssistantCallerLabels) {
    EXPECT_EQ(assistantCallerLabel(""), "Claude");
    EXPECT_EQ(assistantCallerLabel("Claude Desktop"), "Claude Desktop");
    // The search for "claude" ignores case, so this name is left as it is; "cursor" lacks the word
    // and gets wrapped.
    EXPECT_EQ(assistantCallerLabel("my CLAUDE helper"), "my CLAUDE helper");
    EXPECT_EQ(assistantCallerLabel("cursor"), "Claude (cursor)");
}

TEST(RemoteActions, QuitRequestAndResultOnTheWire) {
    RemoteQuit quit{"Editor", "/opt/editor", std::nullopt, 42, true};
    // The encoder writes each slash as \/ and leaves out the absent third value instead of writing
    // null.
    EXPECT_EQ(Term::wireEncoder.encode(quit), R"({"name":"Editor","bundlePath":"\/opt\/editor","pid":42,"force":true})");
    auto result = Json::fromJson<RemoteResult>(R"({"ok":false,"message":"m","ignored":true})", Json::Form::wire);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ignored, true);
    EXPECT_FALSE(result->messageRu);
    // A result without ok cannot be read, whereas a missing messageRu is simply absent.
    EXPECT_FALSE(Json::fromJson<RemoteResult>(R"({"message":"m"})", Json::Form::wire));
}


TEST(RemoteQuota, RemainingHoldsUntilTheWindowResetsAfterTheReading) {
    auto at = [](const char* text) { return *IsoDate::parse(text); };
    RemoteQuotaProvider provider{"claude", "Claude", {}, at("2026-01-01T09:30:00Z"), std::nullopt};
    const RemoteQuotaWindow window{false, 40, at("2026-01-01T10:00:00Z"), std::nullopt};
    EXPECT_EQ(provider.remaining(window, at("2026-01-01T09:55:00Z")), 40);
    // The reading from 09:30 predates the reset at 10:00, so by 10:05 its 40 no longer describes
    // the window.
    EXPECT_EQ(provider.remaining(window, at("2026-01-01T10:05:00Z")), std::nullopt);
    provider.readAt = at("2026-01-01T10:01:00Z");
    // Read at 10:01, after the reset time, the same 40 holds again at 10:05.
    EXPECT_EQ(provider.remaining(window, at("2026-01-01T10:05:00Z")), 40);
    provider.readAt.reset();
    EXPECT_EQ(provider.remaining(window, at("2026-01-01T09:55:00Z")), std::nullopt);
    EXPECT_EQ(window.id(), "5h");
}

}  // namespace
}  // namespace remoteActionsTest
