/*
 * Writes release tarballs into a test folder, checks them with checkArchive and unpacks one with
 * extractArchive. A refusal is thrown as SelfUpdate::Failure, and failureOf turns it into its
 * message, empty when the archive passes. The extraction test checks first, creates the target
 * folder, and only then extracts.
 */
#include "ReleaseTarball.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Updates/ArchiveFunctions.hpp"
#include "VantorCore/Updates/ReleaseArchive.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace releaseArchiveTest {
namespace {

namespace fs = std::filesystem;
// The folder the entries must lie under. It fits releaseEntries for version 2.0, so a release
// built as 1.0 lacks it.
const std::string top = "tavrin-kelvane-2.0";

// Only SelfUpdate::Failure is caught; another exception type escapes and fails the calling test.
std::string failureOf(const std::string& archive) {
    try {
        SelfUpdate::checkArchive(archive, top);
    } catch (const SelfUpdate::Failure& e) {
        return e.what();
    }
    return "";
}

TEST(ReleaseArchive, ExtractsAWellFormedReleaseWithoutOwners) {
    TestFolder dir;
    auto entries = releaseEntries("2.0", "20");
    // Both added links stay inside the release, so the check has to judge where a link leads and
    // not refuse links as such.
    entries.push_back(TarEntry::link(top + "/lib", "bin"));
    entries.push_back(TarEntry::hard(top + "/bin/again", top + "/bin/tavvan"));
    writeTarball(dir / "r.tar.gz", entries);
    ASSERT_EQ(failureOf(dir / "r.tar.gz"), "");
    fs::create_directory(dir / "new");
    SelfUpdate::extractArchive(dir / "r.tar.gz", dir / "new");
    EXPECT_TRUE(fs::is_regular_file(dir / "new" / top / "lib/tavrin-kelvane"));
    EXPECT_EQ(fs::status(dir / "new" / top / "bin/tavrin-kelvane").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new" / top / "bin/tavvan").c_str(), &st), 0);
    // Extracted files belong to the user who extracts them. The link count of 2 below shows that
    // bin/again shares the file of bin/tavvan and is no copy.
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_nlink, 2u);
}

TEST(ReleaseArchive, RefusesUnsafeEntriesBeforeWritingAnything) {
    struct Case {
        const char* what;
        TarEntry entry;
        std::string named;
    };
    // Each row adds one bad entry to a good release. For a link the message names the link itself,
    // not its target: the one to ../../etc is reported as out.
    const std::vector<Case> cases = {
        {"a climbing name", TarEntry::file(top + "/../x", "x"), top + "/../x"},
        {"an absolute name", TarEntry::file("/x", "x"), "/x"},
        {"another top folder", TarEntry::file("elsewhere/x", "x"), "elsewhere/x"},
        {"a link out", TarEntry::link(top + "/out", "../../etc"), top + "/out"},
        {"an absolute link", TarEntry::link(top + "/abs", "/etc"), top + "/abs"},
        {"a hard link out", TarEntry::hard(top + "/hard", "/etc/passwd"), top + "/hard"},
        {"a device", TarEntry::special(top + "/null", AE_IFCHR), top + "/null"},
        {"a FIFO", TarEntry::special(top + "/fifo", AE_IFIFO), top + "/fifo"},
        {"a setuid program", TarEntry::file(top + "/bin/su", "x", 04755), top + "/bin/su"},
        {"a setgid program", TarEntry::file(top + "/bin/sg", "x", 02755), top + "/bin/sg"},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        auto entries = releaseEntries("2.0", "20");
        entries.push_back(c.entry);
        writeTarball(dir / "r.tar.gz", entries);
        EXPECT_EQ(failureOf(dir / "r.tar.gz"), "unsafe entry in the archive: " + c.named) << c.what;
    }
    // A member reached through a link inside the release.
    TestFolder dir;
    auto entries = releaseEntries("2.0", "20");
    // The link leads to bin, inside the release, and is accepted; the file after it is refused
    // because writing it would pass through that link.
    entries.push_back(TarEntry::link(top + "/via", "bin"));
    entries.push_back(TarEntry::file(top + "/via/x", "x"));
    writeTarball(dir / "r.tar.gz", entries);
    EXPECT_EQ(failureOf(dir / "r.tar.gz"), "unsafe entry in the archive: " + top + "/via/x");
}

TEST(ReleaseArchive, NamesAMissingTopFolderAndAnUnreadableArchive) {
    TestFolder dir;
    // An archive wholly under another top folder is reported as lacking the expected one, unlike a
    // single stray entry in a good release, which is named.
    writeTarball(dir / "other.tar.gz", releaseEntries("1.0", "10"));
    EXPECT_EQ(failureOf(dir / "other.tar.gz"), "no " + top + "/ in the archive");
    writeTarball(dir / "empty.tar.gz", {});
    EXPECT_EQ(failureOf(dir / "empty.tar.gz"), "no " + top + "/ in the archive");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the check reads it.
    std::ofstream(dir / "junk.tar.gz") << "not an archive";
    EXPECT_EQ(failureOf(dir / "junk.tar.gz"), "the archive did not open");
}

// libarchive is opened by the first archive; one that cannot be had is the update's own
// failure, naming the library.
TEST(ReleaseArchive, AMissingArchiveLibraryIsAFailureNamingIt) {
    const auto failure = [](const char* soname) -> std::string {
        try {
            SelfUpdate::loadArchiveFunctions(soname);
        } catch (const SelfUpdate::Failure& e) {
            return e.what();
        }
        return "";
    };
    // Finding the text at position 0 tests for a prefix; the reason after the colon is left open.
    EXPECT_EQ(failure("libarchive-absent.so.13").rfind("libarchive-absent.so.13 could not be loaded: ", 0), 0U);
    // The C library does load, so this case gets past loading and fails at the lookup of the first
    // missing function.
    EXPECT_EQ(failure("libc.so.6"), "libc.so.6 could not be loaded: it has no archive_read_new");
}

}  // namespace
}  // namespace releaseArchiveTest
