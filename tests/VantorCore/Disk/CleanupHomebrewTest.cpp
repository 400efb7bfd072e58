/*
 * Checks the Homebrew part of the cleanup: reading a dry run's output, choosing which brew to run,
 * and listing and removing old files through it. The last test joins these steps with a fake brew
 * script in the scratch home that logs its arguments and environment, so the log shows how it was
 * called. CleanupFixture has to come first there, because the home candidate depends on HOME.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include "../Actions/FakeProgram.hpp"
#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

namespace cleanupHomebrewTest {
namespace {

using Strings = std::vector<std::string>;

TEST(CleanupHomebrew, ReadsTheDryRunsPathsAndSize) {
    // A path ends before " (", so the file count is cut off. With nothing before the bracket, as
    // in " (odd) /x", the text after it is taken: "odd) /x". The first size counts, 1.5GB as
    // 1,500,000,000 bytes, and the later 2TB is ignored.
    const auto run = Cleanup::parseBrewDryRun(
        "==> This operation would free approximately 1.5GB of disk space.\n"
        "Would remove: /opt/homebrew/Cellar/tool/1.2.3 (64 files, 1.2MB)\n"
        "Warning: something else\n"
        "\n"
        "Would remove: /home/me/.cache/Homebrew/downloads/abc--tool.tar.gz (3MB)\n"
        "Would remove:  (odd) /x\n"
        "==> approximately 2TB later\n");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->paths, (Strings{"/opt/homebrew/Cellar/tool/1.2.3", "/home/me/.cache/Homebrew/downloads/abc--tool.tar.gz",
                                   "odd) /x"}));
    EXPECT_EQ(run->bytes, 1'500'000'000);

    // Units are powers of 1000, so 512KB is 512,000 bytes. Without a size the result still exists,
    // with 0 bytes, because a path was found.
    const struct {
        const char* phrase;
        std::int64_t bytes;
    } sizes[] = {{"approximately 512KB", 512'000}, {"approximately 3B", 3}, {"approximately 2TB", 2'000'000'000'000},
                 {"approximately 7MB", 7'000'000}, {"nothing", 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(Cleanup::parseBrewDryRun(std::string("Would remove: /a\n") + s.phrase)->bytes, s.bytes) << s.phrase;
    EXPECT_FALSE(Cleanup::parseBrewDryRun("Nothing to clean\n"));
}

// Each step spoils one thing about the first brew and restores it before the next, so every
// fallback to the second has a single cause.
TEST(CleanupHomebrew, UsesTheFirstTrustedCandidate) {
    CleanupFixture fx;
    TestFolder tools;
    const auto first = tools.path() / "first";
    const auto second = tools.path() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const std::string a = fakeProgram(first, "brew", "exit 0");
    const std::string b = fakeProgram(second, "brew", "exit 0");
    EXPECT_EQ(Cleanup::brewPath({"/nonexistent/brew", a, b}), a);

    ::chmod(a.c_str(), 0777);  // anyone could change it
    EXPECT_EQ(Cleanup::brewPath({a, b}), b);
    ::chmod(a.c_str(), 0755);
    ::chmod(first.c_str(), 0777);  // anyone could swap it
    EXPECT_EQ(Cleanup::brewPath({a, b}), b);
    ::chmod(first.c_str(), 0755);
    ::chmod(a.c_str(), 0644);  // not executable
    EXPECT_EQ(Cleanup::brewPath({a, b}), b);

    const Strings candidates = Cleanup::brewCandidates();
    EXPECT_EQ(candidates.front(), "/opt/homebrew/bin/brew");
    EXPECT_EQ(candidates.back(), Cleanup::home() + "/.linuxbrew/bin/brew");
}

TEST(CleanupHomebrew, DryRunAndRemovalRunTheUsersHomebrew) {
    CleanupFixture fx;
    const auto bin = fx.home() / ".linuxbrew/bin";
    std::filesystem::create_directories(bin);
    const std::string log = (fx.root() / "calls").string();
    // ${NAME-} prints nothing both for an unset and for an empty variable. Only a call ending in
    // -n gets the dry run's output.
    fakeProgram(bin, "brew",
                "echo \"$* auto=${HOMEBREW_NO_AUTO_UPDATE-} hints=${HOMEBREW_NO_ENV_HINTS-} keep=${KEEP-}\" >> " + log +
                    "\n"
                    "case \"$*\" in *-n) echo 'Would remove: /x/Cellar/a/1.0 (2 files)'; echo 'approximately 30MB';; esac");
    ::setenv("KEEP", "inherited", 1);
    ::setenv("HOMEBREW_NO_ENV_HINTS", "", 1);
    // The home candidate is last in the list, so a usable system Homebrew would be picked instead,
    // and the removal below would run its real cleanup.
    if (Cleanup::brewPath() != (bin / "brew").string()) GTEST_SKIP() << "a system Homebrew comes first";

    const auto items = Cleanup::dynamicItems({"brew"}, {}, false, Clock::now());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "homebrew-old");
    EXPECT_EQ(items[0].paths, Strings{"/x/Cellar/a/1.0"});
    EXPECT_EQ(items[0].bytes, 30'000'000);
    EXPECT_EQ(items[0].removal, Cleanup::Removal::command);
    // A running brew marks the item as skipped but does not drop it from the list.
    EXPECT_EQ(items[0].skipped, "brew is running");

    // removeDynamic still runs the command for an item marked as skipped; leaving such items out
    // is up to the caller.
    EXPECT_EQ(Cleanup::removeDynamic(items[0]).value().failures, Strings{});
    std::ifstream calls(log);
    std::string dry, removal;
    std::getline(calls, dry);
    std::getline(calls, removal);
    // The inherited hints variable is empty, so hints=1 shows that the dry run sets it itself,
    // while keep shows that the rest of the environment is passed on.
    EXPECT_EQ(dry, "cleanup --prune=all -n auto=1 hints=1 keep=inherited");
    EXPECT_EQ(removal, "cleanup --prune=all auto=1 hints= keep=inherited");

    fakeProgram(bin, "brew", "exit 3");
    EXPECT_EQ(Cleanup::removeDynamic(items[0]).value().failures, Strings{(bin / "brew").string() + " cleanup --prune=all failed (3)"});
    // The script now exits with 3 and prints no paths, so there is nothing to list.
    EXPECT_TRUE(Cleanup::dynamicItems({}, {}, false, Clock::now()).empty());
    std::filesystem::remove(bin / "brew");
    // brew is looked up again at removal, so an item listed earlier can still fail this way.
    EXPECT_EQ(Cleanup::removeDynamic(items[0]).value().failures, Strings{"brew not found"});
}

}  // namespace
}  // namespace cleanupHomebrewTest
