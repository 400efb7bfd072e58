/*
 * Covers which commands RemoteRun refuses to run remotely and how RemoteTooBig keeps a time for
 * each pair of project and command. The refusal tests are pure text matching. The others go
 * through a JSON file in a folder of their own: remember writes it, since reads it back, and the
 * times are passed in, so expiry is tested without waiting.
 */
#include "TestFolder.hpp"
#include "VantorCore/Queue/RemoteRun.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace remoteRunTest {
namespace {

using Words = std::vector<std::string>;

// The word is quoted as the table spells it, not as the command does: "Fastlane" is reported as
// "fastlane".
std::string marker(const std::string& word) { return "\"" + word + "\" is a release, signing or install step"; }

TEST(RemoteRun, ReleaseStepsAreRefusedByTheirWords) {
    const std::string exportArchive = "xcodebuild -exportArchive is a release step";
    const std::string archive = "xcodebuild archive is a release step";
    struct Case {
        Words command;
        std::optional<std::string> refusal;
    };
    // Case is ignored throughout. For xcodebuild, "archive" has to stand as a word of its own, so
    // "-archivePath" passes. The other markers are looked for in the joined text, so they are
    // found inside a longer argument too.
    const Case cases[] = {
        {{"xcodebuild", "-exportArchive", "-archivePath", "a.xcarchive"}, exportArchive},
        {{"XCODEBUILD", "-EXPORTARCHIVE"}, exportArchive},
        {{"xcodebuild", "-scheme", "App", "archive"}, archive},
        {{"xcodebuild -scheme App 'archive' && echo done"}, archive},  // quotes separate words
        {{"xcodebuild", "-archivePath", "x", "build"}, std::nullopt},
        {{"make && codesign -s - App.app"}, marker("codesign")},
        {{"security", "find-identity"}, marker("security")},
        {{"ls", "security"}, marker("security")},  // the last word: the appended space counts
        {{"securityd"}, std::nullopt},
        {{"echo", "remember to git push"}, marker("git push")},  // plain substrings
        {{"xcodebuild", "build", "&&", "codesign", "x"}, marker("codesign")},
        {{"./scripts/release-ios.sh"}, marker("release-ios.sh")},
        {{"Fastlane", "beta"}, marker("fastlane")},
        {{"make", "test"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The brackets show where one argument ends and the next begins, which a plain join would
        // hide in a failure message.
        std::string shown;
        for (const auto& w : c.command) shown += "[" + w + "]";
        EXPECT_EQ(RemoteRun::refusal(c.command), c.refusal) << shown;
    }
}

// codesign stands last in the command and is still the one named, so the position in the command
// plays no part.
TEST(RemoteRun, TheFirstMarkerInTableOrderNamesTheRefusal) {
    EXPECT_EQ(RemoteRun::refusal({"npm publish && git push && codesign"}), marker("codesign"));
}

// Counts from 2001 and not from 1970, so these numbers are the very ones the file stores.
Date at(double seconds) { return Clock::fromSecondsSinceReference(seconds); }

// An entry counts while its age is less than `keep`: one second short it is found, at exactly
// `keep` it is gone. Project and command must both match in full, so "make" does not find "make
// all".
TEST(RemoteTooBig, ARememberedCommandCountsForThreeDaysOfThatProjectOnly) {
    TestFolder folder;
    auto dir = folder / "missing" / "store";  // made on the first remember
    RemoteTooBig::remember(dir, "repo-a", "make all", at(1000));
    ASSERT_TRUE(Files::exists(RemoteTooBig::fileURL(dir)));

    EXPECT_EQ(RemoteTooBig::since(dir, "repo-a", "make all", at(1000 + RemoteTooBig::keep - 1)), at(1000));
    EXPECT_EQ(RemoteTooBig::since(dir, "repo-a", "make all", at(1000 + RemoteTooBig::keep)), std::nullopt);
    EXPECT_EQ(RemoteTooBig::since(dir, "repo-b", "make all", at(1001)), std::nullopt);
    EXPECT_EQ(RemoteTooBig::since(dir, "repo-a", "make", at(1001)), std::nullopt);
    // A time recorded after now (the clock was set back) still counts.
    EXPECT_EQ(RemoteTooBig::since(dir, "repo-a", "make all", at(500)), at(1000));

    // A new remember restarts the three days.
    RemoteTooBig::remember(dir, "repo-a", "make all", at(200000));
    // The first entry would have run out at 1,000 + 259,200 = 260,200. This looks at 459,199, so
    // only the newer time can answer.
    EXPECT_EQ(RemoteTooBig::since(dir, "repo-a", "make all", at(200000 + RemoteTooBig::keep - 1)), at(200000));
}

TEST(RemoteTooBig, TheFileHoldsHashedKeysWithReferenceDatesAndDropsOldMembersOnWrite) {
    TestFolder folder;
    auto dir = folder.path();
    RemoteTooBig::remember(dir, "old", "x", at(0));
    // At 259,210.5 the entry from time 0 is 10.5 seconds past `keep`, and this write drops it.
    RemoteTooBig::remember(dir, "p", "c", at(RemoteTooBig::keep + 10.5));
    std::string text = Files::read(RemoteTooBig::fileURL(dir)).value_or("");
    // SHA-256 of "p\nc" (as sha256sum gives it), and the date as seconds since 2001 with its fraction.
    EXPECT_EQ(text, "{\"4a57acc0eafa4ed5b7216a98fa9d22e3243f632bdd6481e2c88f055322fe8d84\":259210.5}")
        << "the member of \"old\" left the file";
}

TEST(RemoteTooBig, ADamagedFileOnlyForgetsAndIsKeptAside) {
    TestFolder folder;
    auto dir = folder.path();
    ASSERT_TRUE(Files::writeAtomically(RemoteTooBig::fileURL(dir), "{not json"));
    EXPECT_EQ(RemoteTooBig::since(dir, "p", "c", at(10)), std::nullopt);
    // The damaged content must not block a new entry: the bad file is moved aside and a new one
    // begun.
    RemoteTooBig::remember(dir, "p", "c", at(10));
    EXPECT_EQ(RemoteTooBig::since(dir, "p", "c", at(11)), at(10));
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        keptAside |= entry.path().filename().string().rfind("remote-too-big.json.bad-", 0) == 0;
    EXPECT_TRUE(keptAside);
}

// Writers of several processes (threads here, each taking the lock file anew) keep
// each other's members.
TEST(RemoteTooBig, ConcurrentRemembersLoseNothing) {
    // Each remember reads the file, adds its member and writes the whole file back. Without the
    // lock around all three steps, two writers could start from the same content and the later one
    // would erase the other's member.
    TestFolder folder;
    auto dir = folder.path();
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] { RemoteTooBig::remember(dir, "repo", "job " + std::to_string(i), at(100)); });
    for (auto& w : writers) w.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(RemoteTooBig::since(dir, "repo", "job " + std::to_string(i), at(101)), at(100)) << i;
}

}  // namespace

}  // namespace remoteRunTest
