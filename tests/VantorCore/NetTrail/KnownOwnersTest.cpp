/*
 * Checks the table of owners that agents have already reached: how long it learns, how its
 * signature reacts to edits, how it is rebuilt from stored days, and which stored version is taken
 * at start. KnownOwners is first tested as a value, then startingKnownOwners is run against real
 * files. Those files, the main one and its copy, are the state that the start tests share between
 * their steps, so each step overwrites what the one before it left.
 */
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/KnownOwnersStart.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

namespace knownOwnersTest {

namespace {

// Times are given as seconds since 1970, so that limits can be tested to the second without a real
// clock.
Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// Two different keys of 32 bytes: one signs, the other shows that a signature holds only for the
// key that made it.
const std::string key(32, 'k');
const std::string otherKey(32, 'o');

// An unsigned table with one owner reached 100 s after learning began and one that is merely
// expected. No learning length is set, so the default applies.
KnownOwners sample() {
    KnownOwners k = KnownOwners::started(at(1'765'965'600));  // 10:00:00 UTC
    k.owners["EXAMPLE-NET"] = {at(1'765'965'700), "claude"};
    k.expected = {"CDN-NET"};
    return k;
}

// The end of the period is excluded: with the default length 86399 s after the start is still
// learning and 86400 s is not. A length of 3600 moves the same edge to 3599 and 3600.
TEST(KnownOwners, LearningEndsAfterADayOrTheGivenLength) {
    KnownOwners k = sample();
    EXPECT_TRUE(k.learning(at(1'765'965'600 + 86399)));
    EXPECT_FALSE(k.learning(at(1'765'965'600 + 86400)));
    k.learningSeconds = 3600;
    EXPECT_TRUE(k.learning(at(1'765'965'600 + 3599)));
    EXPECT_FALSE(k.learning(at(1'765'965'600 + 3600)));
    k.learningSeconds = 1e300;  // longer than time can count: never ends
    EXPECT_TRUE(k.learning(at(4e9)));
}

TEST(KnownOwners, KnowsReachedAndExpectedOwners) {
    KnownOwners k = sample();
    EXPECT_TRUE(k.knows("EXAMPLE-NET"));
    EXPECT_TRUE(k.knows("CDN-NET"));
    k.expected.clear();
    EXPECT_FALSE(k.knows("CDN-NET"));
}

// Storage must not change anything the signature covers, and the signature must cover the owners'
// details, the expected list and the learning length. Each edit starts again from the table as
// read back, so each failure has a single cause.
TEST(KnownOwners, ASignedTableVerifiesAfterStorageAndFailsWhenEdited) {
    KnownOwners k = sample();
    k.learningSeconds = 3600;
    k.sign(key);
    ASSERT_TRUE(k.signature);
    // 44 characters is the length of 32 bytes in Base64, including one padding sign.
    EXPECT_EQ(k.signature->size(), 44u);
    NetTrailFiles::write(k, NetTrailFiles::known());
    std::optional<KnownOwners> back = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->valid(key));
    EXPECT_FALSE(back->valid(otherKey));

    KnownOwners edited = *back;
    edited.owners["EXAMPLE-NET"].agent = "codex";
    EXPECT_FALSE(edited.valid(key));
    edited = *back;
    edited.expected.push_back("EVIL");
    EXPECT_FALSE(edited.valid(key));
    edited = *back;
    edited.learningSeconds.reset();
    EXPECT_FALSE(edited.valid(key));
    edited = *back;
    // The contents are intact here, so only the signature can make this fail. Its length is right,
    // 43 characters and a padding sign, which leaves the decoding to refuse it.
    edited.signature = std::string(43, '*') + "=";  // the right length, not Base64
    EXPECT_FALSE(edited.valid(key));
    edited.signature.reset();
    EXPECT_FALSE(edited.valid(key));
}

// The later day comes first in the list, so taking the first entry found would give codex on 3
// January. The earliest entry wins instead, and its agent comes from the session that holds it:
// claude on 1 January.
TEST(KnownOwners, RebuildingTakesEachOwnersEarliestEntry) {
    auto dayWith = [](const char* date, double first, const char* agent) {
        NetTrailDay d = NetTrailDay::opened(date, at(first));
        NetTrailSessionDay s = NetTrailSessionDay::of({agent, 1, 1, {}, {}, {}});
        s.entries["o:EXAMPLE-NET"] = NetTrailEntry::opened(std::nullopt, "EXAMPLE-NET", 64500, at(first));
        // This entry is 10 s older but has no owner, so it must neither add an owner nor move the
        // date of the other one.
        s.entries["n:host"] = NetTrailEntry::opened("host", std::nullopt, std::nullopt, at(first - 10));
        d.sessions["k"] = s;
        return d;
    };
    std::vector<NetTrailDay> days{dayWith("2025-01-03", 1'735'862'400, "codex"),
                                  dayWith("2025-01-01", 1'735'689'600, "claude")};
    KnownOwners k = KnownOwners::rebuilt(days, {"CDN-NET"}, at(5));
    ASSERT_EQ(k.owners.size(), 1u);
    EXPECT_EQ(k.owners["EXAMPLE-NET"], (KnownOwners::Owner{at(1'735'689'600), "claude"}));
    EXPECT_EQ(k.expected, std::vector<std::string>{"CDN-NET"});
    EXPECT_EQ(k.learningSince, at(5));
    // A rebuilt table comes without a signature; whoever stores it has to sign it first.
    EXPECT_FALSE(k.signature);

    KnownOwners empty = KnownOwners::rebuilt({}, {"A"}, at(5));
    EXPECT_TRUE(empty.owners.empty());
    EXPECT_EQ(empty.expected, std::vector<std::string>{"A"});
}

// Stores the same table as main file and as copy, each signed or not. The copy is made before any
// signing, so that a signature on the main table does not slip into it.
void save(KnownOwners k, bool signedMain, bool signedCopy) {
    KnownOwners copy = k;
    if (signedMain) k.sign(key);
    if (signedCopy) copy.sign(key);
    NetTrailFiles::write(k, NetTrailFiles::known());
    NetTrailFiles::write(copy, NetTrailFiles::knownCopy());
}

// Walks through the order of preference, each step damaging one more source. The first step needs
// a place with no stored table, since a valid one would be taken instead of a new one.
TEST(KnownOwnersStart, TakesTheMainFileThenTheCopyThenARebuild) {
    const Date start = at(1'766'000'000);
    // Nothing stored: a new table, learning from the start.
    KnownOwnersStart fresh = startingKnownOwners(key, start, 7200.0);
    EXPECT_FALSE(fresh.tampered);
    EXPECT_EQ(fresh.table, KnownOwners::started(start, 7200.0));

    save(sample(), true, true);
    KnownOwnersStart good = startingKnownOwners(key, start, std::nullopt);
    EXPECT_FALSE(good.tampered);
    EXPECT_TRUE(good.table.valid(key));

    // The main file edited: the copy, reported.
    KnownOwners edited = sample();
    // Signed first and edited afterwards, so the table carries a signature that no longer fits its
    // contents.
    edited.sign(key);
    edited.owners["EXAMPLE-NET"].agent = "codex";
    NetTrailFiles::write(edited, NetTrailFiles::known());
    KnownOwnersStart fromCopy = startingKnownOwners(key, start, std::nullopt);
    EXPECT_TRUE(fromCopy.tampered);
    EXPECT_EQ(fromCopy.table.owners.at("EXAMPLE-NET").agent, "claude");

    // Both edited: rebuilt from the days (none), learning over at once.
    NetTrailFiles::write(edited, NetTrailFiles::knownCopy());
    KnownOwnersStart rebuilt = startingKnownOwners(key, start, std::nullopt);
    EXPECT_TRUE(rebuilt.tampered);
    EXPECT_TRUE(rebuilt.table.owners.empty());
    // A rebuilt table does not get a new learning period; otherwise damaging both files would be a
    // way to have new owners learned without notice.
    EXPECT_FALSE(rebuilt.table.learning(start));
    // The distant past survives the file.
    NetTrailFiles::write(rebuilt.table, NetTrailFiles::known());
    EXPECT_EQ(NetTrailFiles::read<KnownOwners>(NetTrailFiles::known()), rebuilt.table);

    // No key (the keyring refused): the main file as it is.
    NetTrailFiles::write(edited, NetTrailFiles::known());
    // The main file still holds the edited table, but without a key its signature cannot be
    // checked, so nothing is reported.
    EXPECT_FALSE(startingKnownOwners(std::nullopt, start, std::nullopt).tampered);
}

// A missing signature counts as an edit only if the copy proves that signing had taken place. With
// both files unsigned there is no such proof, and the main table is taken as it stands.
TEST(KnownOwnersStart, BothFilesSavedUnsignedAreTakenWithoutAReport) {
    save(sample(), false, false);
    KnownOwnersStart s = startingKnownOwners(key, at(0), std::nullopt);
    EXPECT_FALSE(s.tampered);
    EXPECT_EQ(s.table, sample());
    // Only the main file's signature gone while the copy keeps its own: reported.
    save(sample(), false, true);
    EXPECT_TRUE(startingKnownOwners(key, at(0), std::nullopt).tampered);
}

// Text that does not decode is treated as damage, not as an edit: no report, a new table that
// starts learning now, and the old file renamed so that its contents are kept.
TEST(KnownOwnersStart, AnUndecodableMainFileIsSetAsideAndANewTableStarts) {
    std::filesystem::create_directories(NetTrailFiles::directory());
    // JSON that breaks off after a key, so no table can be read from it.
    ASSERT_TRUE(Files::writeAtomically(NetTrailFiles::known(), "{\"owners\":"));
    KnownOwnersStart s = startingKnownOwners(key, at(100), std::nullopt);
    EXPECT_FALSE(s.tampered);
    EXPECT_EQ(s.table, KnownOwners::started(at(100)));
    EXPECT_FALSE(Files::exists(NetTrailFiles::known()));
    bool aside = false;
    // Only the beginning of the new name is compared, as the rest of it is not fixed here.
    for (const auto& e : std::filesystem::directory_iterator(NetTrailFiles::directory()))
        aside = aside || e.path().filename().string().starts_with("known-owners.json.bad-");
    EXPECT_TRUE(aside);
}

}  // namespace

}  // namespace knownOwnersTest
