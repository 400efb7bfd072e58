/*
 * Checks how OverloadGuard's state becomes JSON text and comes back, and when its file on disk
 * exists at all. Most decoding cases start from one minimal document, which with and without edit
 * as plain text before decoded reads it, so such a case departs from a decodable document in a
 * single key. fullState supplies a filled value for the round trip and the comparisons. Tests that
 * touch the disk make their own TestFolder, so no state passes from one to the next.
 */
#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace overloadGuardFileTest {

namespace {

// The helpers below depend on its layout: no space after a colon, the closing brace as the last
// character, and no brackets or commas inside quoted values. Read back, it equals a
// default-constructed OverloadGuard.
constexpr const char* requiredOnly =
    R"({"slowing":false,"demoted":[],"paused":[],"cooldowns":[],"ceilingMB":0,"limited":[],"aiDevices":[]})";

Date reference(double seconds) { return Clock::fromSecondsSinceReference(seconds); }

// Uses the reference form, in which a date is a plain number of seconds. An empty result covers
// both malformed text and well-formed text that doesn't fit the record.
std::optional<OverloadGuard> decoded(const std::string& text) { return Json::fromJson<OverloadGuard>(text, Json::Form::reference); }

// The document with required-only keys, one of them replaced or added.
std::string with(const std::string& key, const std::string& value) {
    std::string doc = requiredOnly;
    const std::string quoted = "\"" + key + "\":";
    size_t at = doc.find(quoted);
    // The key isn't there yet, as with guestCeilingMB: the final brace is cut off, the new member
    // is added after a comma, and the brace is put back. The comma is right only because the
    // document already holds members.
    if (at == std::string::npos) return doc.substr(0, doc.size() - 1) + "," + quoted + value + "}";
    size_t end = at + quoted.size();
    int depth = 0;
    // Finds the end of the old value: the first comma or closing brace outside any nesting. For
    // "demoted":[] the depth goes to 1 and back to 0, and the scan stops at the comma. For the
    // last key, aiDevices, it stops at the document's own closing brace.
    while (end < doc.size() && !(depth == 0 && (doc[end] == ',' || doc[end] == '}'))) {
        if (doc[end] == '[' || doc[end] == '{') ++depth;
        if (doc[end] == ']' || doc[end] == '}') --depth;
        ++end;
    }
    return doc.substr(0, at) + quoted + value + doc.substr(end);
}

std::string without(const std::string& key) {
    // Setting the value to 0 first gives the member a known text, so it can be found and erased
    // whatever its value was.
    std::string doc = with(key, "0");
    const std::string piece = "\"" + key + "\":0";
    size_t at = doc.find(piece);
    doc.erase(at, piece.size());
    // One comma has to go with the member. Removing ceilingMB leaves two commas in a row and the
    // one now at this position is dropped; removing aiDevices leaves a comma before the closing
    // brace, so the one before this position is dropped.
    if (doc[at] == ',') doc.erase(at, 1); else if (doc[at - 1] == ',') doc.erase(at - 1, 1);
    return doc;
}

OverloadGuard fullState() {
    // A field added to OverloadGuard needs a value here that differs from its default; otherwise
    // the round trip would still pass if the field were lost.
    OverloadGuard g;
    g.slowing = true;
    // The fractions used here, such as .25, .5 and .125, are exact in binary, so a date can be
    // compared for equality after it has been written and read.
    g.slowingSince = reference(800000000.25);
    g.releasingSince = reference(800000001.5);
    g.lastRelease = reference(800000002);
    g.releasedCount = 4;
    g.demotedAt = std::map<std::int32_t, Date>{{12, reference(800000003.125)}, {40, reference(800000004)}};
    g.holdOffUntil = reference(800000005);
    g.demoted = {12, 40, 41};
    g.paused = {OverloadGuard::Paused{300, "node", {300, 301}, 3221225472ULL, reference(800000006.5)},
                OverloadGuard::Paused{200, "iPhone 15/SE", {200}, 1, reference(800000007)}};
    g.hotSince = reference(800000008);
    g.calmSince = reference(800000009);
    g.deadlySince = reference(800000010);
    g.safeSince = reference(800000011);
    g.lastPause = reference(800000012);
    g.cooldowns = {{300, reference(800000600)}};
    g.boosted = std::set<std::int32_t>{77};
    g.ceilingMB = 12288;
    g.guestCeilingMB = 6144;
    // 18446744073709551615 is the largest 64-bit value and would be changed by a detour through a
    // double. The first entry sets its optional members, one of them to false, which has to come
    // back as false and not as absent; the second leaves them out.
    g.limited = {{50, OverloadGuard::Limited{"cargo", 18446744073709551615ULL, true, false, 4096, 9}},
                 {51, OverloadGuard::Limited{"rustc", 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}};
    g.aiDevices = {"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"};
    g.turnUDIDs = std::map<std::int32_t, std::vector<std::string>>{{900, {"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"}}};
    g.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{900, {901, 902}}};
    g.startTicks = std::map<std::int32_t, std::uint64_t>{{12, 18446744073709551615ULL}, {300, 4}};
    return g;
}

TEST(OverloadGuardFile, EveryFieldSurvivesWriteAndRead) {
    TestFolder folder;
    const OverloadGuard state = fullState();
    state.save(folder.path());
    // An empty optional is not equal to a value, so a failed load fails this check too.
    EXPECT_EQ(OverloadGuard::load(folder.path()), state);
}

TEST(OverloadGuardFile, PidsOfOneAndBelowAreNeverReadBack) {
    TestFolder folder;
    // The text fits the record, so low pids must be dropped one at a time without refusing the
    // file. Tables are flat key and value pairs: cooldowns [0,5,7,5] loses the pair for 0 and
    // keeps the one for 7, and startTicks [-1,10,5,11] keeps only 5 with 11.
    Files::writeAtomically(OverloadGuard::url(folder.path()),
                           R"({"slowing":true,"demoted":[-1,0,1,5],"paused":[{"root":0,"name":"a","pids":[-1,0,1,6],)"
                           R"("bytes":1,"since":5}],"cooldowns":[0,5,7,5],"ceilingMB":0,"limited":[1,{"name":"a","bytes":1}],)"
                           R"("aiDevices":[],"demotedAt":[-1,5,5,5],"boosted":[1,8],"turnDevices":[0,[1,2],9,[0,3]],)"
                           R"("turnUDIDs":[1,["A"]],"startTicks":[-1,10,5,11]})");
    const std::optional<OverloadGuard> g = OverloadGuard::load(folder.path());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->demoted, (std::set<std::int32_t>{5}));
    // The tree itself stays although its root is 0; its pid list is what gets filtered.
    EXPECT_EQ(g->paused.at(0).pids, (std::vector<std::int32_t>{6}));
    EXPECT_EQ(g->cooldowns.size(), 1u);
    EXPECT_TRUE(g->limited.empty());
    EXPECT_EQ(g->demotedAt->size(), 1u);
    EXPECT_EQ(g->boosted, (std::set<std::int32_t>{8}));
    // Both levels are filtered: key 0 goes together with its list, and key 9 keeps only the 3 out
    // of [0,3].
    EXPECT_EQ(g->turnDevices, (std::map<std::int32_t, std::vector<std::int32_t>>{{9, {3}}}));
    // A table that loses its last entry stays present and empty; it doesn't become absent.
    EXPECT_TRUE(g->turnUDIDs->empty());
    EXPECT_EQ(g->startTicks, (std::map<std::int32_t, std::uint64_t>{{5, 11}}));
}

TEST(OverloadGuardFile, TheFileUsesReferenceDatesAndFlatPidTables) {
    OverloadGuard g;
    g.ceilingMB = 1;
    g.cooldowns = {{7, reference(100.5)}};
    g.paused = {OverloadGuard::Paused{7, "x", {7}, 2, reference(3)}};
    // Looks at the raw text, because a round trip would also pass with another encoding that both
    // directions agreed on.
    auto text = Json::toJson(g, Json::Form::reference);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"("cooldowns":[7,100.5])"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("since":3)"), std::string::npos) << *text;
    g.startTicks = std::map<std::int32_t, std::uint64_t>{{7, 123456}};
    text = Json::toJson(g, Json::Form::reference);
    EXPECT_NE(text->find(R"("startTicks":[7,123456])"), std::string::npos) << *text;
    // Absent optionals are left out rather than written as null.
    EXPECT_EQ(text->find("null"), std::string::npos) << *text;
    EXPECT_EQ(text->find("slowingSince"), std::string::npos) << *text;
}

TEST(OverloadGuardFile, DecodingTakesWholeDocumentsOnly) {
    struct Case {
        const char* what;
        std::string document;
        bool decodes;
    };
    // One value that doesn't fit refuses the whole document, while unknown keys are skipped. Null
    // is accepted for an optional member but not for a required one such as slowing. The pid
    // 4294967296 is 2 to the 32nd and would become 0 if it were narrowed, so it has to be refused.
    const Case cases[] = {
        {"the seven required keys", requiredOnly, true},
        {"no ceilingMB", without("ceilingMB"), false},
        {"no aiDevices", without("aiDevices"), false},
        {"no limited", without("limited"), false},
        {"slowing null", with("slowing", "null"), false},
        {"slowing as a number", with("slowing", "1"), false},
        {"paused tree without since", with("paused", R"([{"root":1,"name":"a","pids":[1],"bytes":0}])"), false},
        {"paused tree complete", with("paused", R"([{"root":1,"name":"a","pids":[1],"bytes":0,"since":5.5}])"), true},
        {"paused pid as text", with("paused", R"([{"root":1,"name":"a","pids":["1"],"bytes":0,"since":5}])"), false},
        {"negative byte count", with("paused", R"([{"root":1,"name":"a","pids":[1],"bytes":-1,"since":5}])"), false},
        {"pid beyond 32 bits", with("demoted", "[4294967296]"), false},
        {"guestCeilingMB null", with("guestCeilingMB", "null"), true},
        {"an unknown key", with("somethingNew", R"({"a":[1,2]})"), true},
        {"cooldowns as alternating array", with("cooldowns", "[12,700.5,13,800]"), true},
        {"cooldowns as object keyed by pid", with("cooldowns", R"({"12":700.5})"), false},
        {"cooldowns with an odd count", with("cooldowns", "[12,700.5,13]"), false},
        {"a date as text", with("slowingSince", R"("2026-01-01T00:00:00Z")"), false},
        {"limited without bytes", with("limited", R"([5,{"name":"a"}])"), false},
        {"limited with optionals null", with("limited", R"([5,{"name":"a","bytes":1,"confirmed":null,"guest":null}])"), true},
        {"limited guest as text", with("limited", R"([5,{"name":"a","bytes":1,"guest":"x"}])"), false},
        {"turnDevices of texts", with("turnDevices", R"([5,["a"]])"), false},
        {"turnUDIDs of texts", with("turnUDIDs", R"([5,["A","B"]])"), true},
        {"not an object", "[]", false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.document).has_value(), c.decodes) << c.what << ": " << c.document;
}

TEST(OverloadGuardFile, DecodedValuesLandInTheirFields) {
    auto g = decoded(with("cooldowns", "[12,700.5,13,800]"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->cooldowns, (std::map<std::int32_t, Date>{{12, reference(700.5)}, {13, reference(800)}}));
    auto fresh = decoded(with("guestCeilingMB", "null"));
    ASSERT_TRUE(fresh);
    // A null optional reads as absent, and the seven empty members add nothing, so the result
    // equals a new guard.
    EXPECT_EQ(*fresh, OverloadGuard());
}

TEST(OverloadGuardFile, EqualityIgnoresSetOrderButNotPausedOrder) {
    // demoted is compared as a set, so the order in the text is lost on reading.
    auto a = decoded(with("demoted", "[3,1,2]"));
    auto b = decoded(with("demoted", "[1,2,3]"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    OverloadGuard one = fullState(), other = fullState();
    // paused is a sequence: the same two trees in another order make a different state.
    std::swap(other.paused[0], other.paused[1]);
    EXPECT_NE(one, other);
    other = fullState();
    // A difference of one microsecond must count, so dates are compared without rounding to
    // seconds.
    other.slowingSince = *other.slowingSince + std::chrono::microseconds(1);
    EXPECT_NE(one, other);
}

TEST(OverloadGuardFile, SaveKeepsTheFileOnlyWhileTheStateHoldsSomething) {
    struct Case {
        const char* what;
        void (*change)(OverloadGuard&);
        bool kept;
    };
    // A guest ceiling of 0 counts as no state, yet a turnDevices table that is present but empty
    // counts as some. Demoted pids alone don't keep the file; slowing does.
    const Case cases[] = {
        {"fresh", [](OverloadGuard&) {}, false},
        {"only a guest ceiling of 0", [](OverloadGuard& g) { g.guestCeilingMB = 0; }, false},
        {"a guest ceiling of 1", [](OverloadGuard& g) { g.guestCeilingMB = 1; }, true},
        {"an empty turnDevices table", [](OverloadGuard& g) { g.turnDevices.emplace(); }, true},
        {"demoted pids without slowing", [](OverloadGuard& g) { g.demoted = {5}; }, false},
        {"slowing", [](OverloadGuard& g) { g.slowing = true; }, true},
        {"an owner's ceiling", [](OverloadGuard& g) { g.ceilingMB = 4096; }, true},
        {"a limited process", [](OverloadGuard& g) { g.limited[5] = OverloadGuard::Limited{"a", 1, {}, {}, {}, {}}; }, true},
        {"a paused tree", [](OverloadGuard& g) { g.paused.push_back(OverloadGuard::Paused{5, "a", {5}, 1, reference(1)}); }, true},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        // An earlier file is replaced or removed.
        ASSERT_TRUE(Files::writeAtomically(OverloadGuard::url(folder.path()), requiredOnly));
        OverloadGuard g;
        c.change(g);
        // hasState and save must agree: where hasState is false, save has to remove the file
        // written above.
        EXPECT_EQ(g.hasState(), c.kept) << c.what;
        g.save(folder.path());
        EXPECT_EQ(Files::exists(OverloadGuard::url(folder.path())), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(OverloadGuard::load(folder.path()), g) << c.what;
        }
    }
}

TEST(OverloadGuardFile, SaveMakesAMissingDataDirectory) {
    TestFolder folder;
    OverloadGuard g;
    g.slowing = true;
    // Neither a nor b exists yet, so save has to create both levels.
    g.save(folder / "a" / "b");
    EXPECT_EQ(OverloadGuard::load(folder / "a" / "b"), g);
}

TEST(OverloadGuardFile, MissingOrDamagedFileLoadsAsNothing) {
    TestFolder folder;
    EXPECT_FALSE(OverloadGuard::load(folder.path()));
    // This is well-formed JSON that lacks one required key, so it is refused as a record and not
    // as text.
    ASSERT_TRUE(Files::writeAtomically(OverloadGuard::url(folder.path()), without("aiDevices")));
    EXPECT_FALSE(OverloadGuard::load(folder.path()));
}

}  // namespace

}  // namespace overloadGuardFileTest
