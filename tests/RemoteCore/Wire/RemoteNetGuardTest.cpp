/*
 * Checks how a guard record is reduced to one state and an attention flag, which links may be
 * folded away, and how the record survives the wire. The state cases set several conditions at
 * once to fix which one wins. The folding checks change the active link, the pin and the enabled
 * flag on one guard in turn, so their order matters.
 */
#include "RemoteCore/Wire/RemoteNetGuard.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace remoteNetGuardTest {
namespace {

using State = RemoteNetGuard::State;

RemoteNetLink link(std::string id, std::string health, bool enabled = false, bool metered = false) {
    return RemoteNetLink{id, "Link " + id, false, enabled, metered, std::move(health), std::nullopt};
}

TEST(RemoteNetGuard, StateTakesTheFirstRuleThatHolds) {
    // Rows that set two conditions fix the precedence: paused before down, refused before cannot
    // switch, and pinned before backup. A missing active link gives checking even when a link is
    // pinned. Among these rows only checking and fine need no attention.
    struct Case {
        const char* what;
        std::function<void(RemoteNetGuard&)> set;
        State state;
        bool attention;
    } cases[] = {
        {"paused and all down", [](RemoteNetGuard& g) { g.paused = g.everythingDown = true; }, State::paused, true},
        {"refused and cannot switch", [](RemoteNetGuard& g) { g.refused = g.cannotSwitch = true; }, State::refused, true},
        {"cannot switch", [](RemoteNetGuard& g) { g.cannotSwitch = true; }, State::cannotSwitch, true},
        {"all down", [](RemoteNetGuard& g) { g.everythingDown = true; }, State::down, true},
        {"no active but pinned", [](RemoteNetGuard& g) { g.active.reset(); g.pinned = "a"; }, State::checking, false},
        {"pinned on a backup", [](RemoteNetGuard& g) { g.pinned = "b"; g.onBackup = true; }, State::pinned, true},
        {"backup", [](RemoteNetGuard& g) { g.onBackup = true; }, State::backup, true},
        {"fine", [](RemoteNetGuard&) {}, State::fine, false},
    };
    for (const auto& c : cases) {
        RemoteNetGuard g;
        // The active link is set before the row's own change, because without one the plain rows
        // would end up as checking.
        g.active = "a";
        c.set(g);
        EXPECT_EQ(g.state(), c.state) << c.what;
        EXPECT_EQ(g.needsAttention(), c.attention) << c.what;
    }
}

TEST(RemoteNetGuard, LinkNamesAndFolding) {
    RemoteNetGuard g;
    g.links = {link("eth", "ok"), link("wifi", "unknown"), link("lte", "absent", false, true)};
    EXPECT_EQ(g.linkName(std::nullopt), "");
    // The literal id "none" is treated like an absent id and gives an empty name.
    EXPECT_EQ(g.linkName(std::string("none")), "");
    EXPECT_EQ(g.linkName(std::string("wifi")), "Link wifi");

    // No enabled link: the primary test passes.
    EXPECT_TRUE(g.isFoldable(g.links[1]));
    EXPECT_FALSE(g.isFoldable(g.links[2]));  // metered
    // The link passed in need not belong to the guard; its own health of down or suspect is enough
    // to keep it visible.
    EXPECT_FALSE(g.isFoldable(link("x", "down")));
    EXPECT_FALSE(g.isFoldable(link("x", "suspect")));
    g.active = "wifi";
    // The same link was foldable a moment ago; being active keeps it in view, and so does being
    // pinned below.
    EXPECT_FALSE(g.isFoldable(g.links[1]));
    g.active = "eth";
    g.pinned = "wifi";
    EXPECT_FALSE(g.isFoldable(g.links[1]));
    g.pinned.reset();
    // The eth link comes earlier in the list but is not enabled, so wifi counts as primary and may
    // not be folded.
    g.links[1].enabled = true;  // now the first enabled link
    EXPECT_FALSE(g.isFoldable(g.links[1]));

    // ranking: absent is left out and reads back absent; a missing required member fails.
    RemoteNetGuard plain;
    const std::string text = *Term::wireEncoder.encode(plain);
    EXPECT_EQ(text.find("ranking"), std::string::npos);
    EXPECT_FALSE(Json::fromJson<RemoteNetGuard>(text, Json::Form::wire)->ranking);
    std::string withoutRefused = text;
    // The erased piece is 16 characters long: 9 for the quoted name, 1 for the colon, 5 for false
    // and 1 for the comma. Taking the comma too keeps the text valid JSON, so decoding fails for
    // the missing member and not for broken syntax.
    withoutRefused.erase(withoutRefused.find(R"("refused":false,)"), 16);
    EXPECT_FALSE(Json::fromJson<RemoteNetGuard>(withoutRefused, Json::Form::wire));
}

}  // namespace
}  // namespace remoteNetGuardTest
