/*
 * Builds small folder trees on disk and checks how the snapshot functions describe them. A regular
 * file is reported by size, permission bits and the SHA-256 of its content, a link by the length
 * and hash of its target text. The tests pair each listed path with the entry at the same place,
 * then check which paths make the whole call throw SnapshotError. The last two tests cover the
 * JSON form of an entry and the hashing helpers that the expected values rest on.
 */
#include "VantorCore/Lending/ProjectSnapshot.hpp"
#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace projectSnapshotManifestTest {
namespace {

namespace fs = std::filesystem;
using Snapshot::ManifestEntry;

// The temporary stream closes at the end of its statement, so the text is on disk before the mode
// is set. That order lets a caller pass a mode without write or read permission, and setting the
// mode explicitly keeps the umask out of the expected values.
void writeFile(const fs::path& file, const std::string& text, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, mode);
}

// SHA-256 of the six bytes "hello\n", newline included, and of no bytes at all. The HexDigits test
// below checks both against sha256Hex.
const std::string helloDigest = "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03";
const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(ProjectSnapshotManifest, DescribesFilesAndLinksInListedOrder) {
    TestFolder root;
    // Owner read and write plus group read make 0640, the mode expected below.
    writeFile(root / "hello.txt", "hello\n", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFile(root / "tools/run.sh", "", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root / "docs");
    fs::create_symlink("../README.md", root / "docs/current");     // 12 bytes, dangling
    fs::create_symlink("/etc/hosts", root / "hosts");             // described, never followed
    // Content over one read's worth, hashed in pieces.
    std::string big(3 * 1048576 + 5, 'z');
    // One differing byte just past the first 1048576 makes the pieces unequal. With nothing but
    // 'z', hashing pieces in the wrong order could still give the right digest.
    big[1048576] = 'a';
    writeFile(root / "big.bin", big);

    // The list is neither sorted nor cleared of duplicates: "hello.txt" and "./hello.txt" name one
    // file, yet each gets its own entry under the spelling it was asked for.
    const Snapshot::Manifest got =
        Snapshot::manifest(root.path().string(), {"tools/run.sh", "docs/current", "hello.txt", "hosts", "big.bin", "./hello.txt"});
    // Regular files carry bare permission bits, while both links carry 41453 whatever they point
    // to. A link's size is its target's length, so "/etc/hosts" gives 10.
    const Snapshot::Manifest expected = {
        {"tools/run.sh", 0, 0755, emptyDigest},
        {"docs/current", 12, 41453, Snapshot::sha256Hex("../README.md")},
        {"hello.txt", 6, 0640, helloDigest},
        {"hosts", 10, 41453, Snapshot::sha256Hex("/etc/hosts")},
        {"big.bin", static_cast<std::int64_t>(big.size()), 0600, Snapshot::sha256Hex(big)},
        {"./hello.txt", 6, 0640, helloDigest},
    };
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(Snapshot::isLink(got[1]));
    EXPECT_FALSE(Snapshot::isLink(got[2]));
    // A plain file's mode, 420 or octal 0644, must not count as a link.
    EXPECT_FALSE(Snapshot::isLink({"f", 1, 420, helloDigest}));
    // With no paths listed, even a root that does not exist gives an empty manifest. The next test
    // shows that one listed path under a missing root throws.
    EXPECT_EQ(Snapshot::manifest("/nowhere/at/all", {}), Snapshot::Manifest{});
}

// The rule is about links before the last component. "c/x" fails although "c" leads to a folder
// inside the root, while "a" and "l" succeed because the link itself is what gets described.
TEST(ProjectSnapshotManifest, APathThroughALinkedFolderIsNeverRead) {
    TestFolder top;
    const fs::path root = top / "work";
    writeFile(top / "outside/x", "outside");
    writeFile(root / "b/x", "inside");
    writeFile(root / "ok.txt", "ok");
    fs::create_symlink(top / "outside", root / "a");      // a folder link out of the work copy
    fs::create_symlink("b", root / "c");                  // a folder link that stays inside
    fs::create_symlink(top / "outside/x", root / "l");     // a link at the end is described
    struct Case {
        std::string path;
        bool fails;
    };
    const Case cases[] = {
        {"a/x", true},
        {"c/x", true},
        {"a", false},
        {"l", false},
        {"b/x", false},
        {"missing.txt", true},
        {"b", true},  // a folder has no content to send
        {"../outside/x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.fails) {
            // The whole manifest fails, with nothing partial returned.
            try {
                // "ok.txt" comes first and can be read, so the call has already a good entry to
                // give when the second path fails. The error must name the failing path.
                Snapshot::manifest(root.string(), {"ok.txt", c.path});
                ADD_FAILURE() << "no error";
            } catch (const Snapshot::SnapshotError& e) {
                EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(Snapshot::manifest(root.string(), {"ok.txt", c.path}).size(), 2u);
        }
    }
    EXPECT_THROW(Snapshot::manifest((top / "missing").string(), {"x"}), Snapshot::SnapshotError);
}

// Enough files that several threads hash them: each entry and identity stays at its
// file's place, and of two files that cannot be read the one first in the list is told,
// wherever the threads are.
TEST(ProjectSnapshotManifest, ManyFilesKeepTheirPlacesAndTheFirstFailureIsTold) {
    TestFolder root;
    std::vector<std::string> files;
    for (int i = 0; i < 300; ++i) {
        // File i holds i * 97 bytes of one letter, spread over seven folders. Sizes run from 0 to
        // 29003 and no two are equal, so an entry that lands at another file's place shows up.
        files.push_back("d" + std::to_string(i % 7) + "/f" + std::to_string(i));
        writeFile(root / files.back(), std::string(static_cast<std::size_t>(i) * 97, static_cast<char>('a' + i % 26)));
    }
    const Snapshot::Described got = Snapshot::described(root.path().string(), files);
    ASSERT_EQ(got.manifest.size(), files.size());
    ASSERT_EQ(got.identities.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const std::string content(i * 97, static_cast<char>('a' + i % 26));
        EXPECT_EQ(got.manifest[i], (ManifestEntry{files[i], static_cast<std::int64_t>(content.size()), 0600,
                                                  Snapshot::sha256Hex(content)}));
        // The expected identity is the device and inode number taken straight from stat,
        // independently of the code under test.
        struct stat st {};
        ASSERT_EQ(::stat((root / files[i]).c_str(), &st), 0);
        EXPECT_EQ(got.identities[i], (Snapshot::FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                                             static_cast<std::uint64_t>(st.st_ino)}));
    }

    std::vector<std::string> broken = files;
    // The later place is broken as well, so a thread working near the end may meet its failure
    // before another reaches place 40. The error must still name place 40.
    broken[250] = "missing-late";
    broken[40] = "missing-early";
    // Thread timing differs from run to run, so one pass could give the right name by luck.
    for (int round = 0; round < 5; ++round) {
        try {
            Snapshot::described(root.path().string(), broken);
            ADD_FAILURE() << "no error";
        } catch (const Snapshot::SnapshotError& e) {
            EXPECT_NE(std::string(e.what()).find("missing-early"), std::string::npos) << e.what();
        }
    }
}

TEST(ProjectSnapshotManifest, AnUnreadableFileEndsTheManifest) {
    // Permission bits do not stop root from reading, so the expected error would not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TestFolder root;
    writeFile(root / "locked", "x", fs::perms::none);
    EXPECT_THROW(Snapshot::manifest(root.path().string(), {"locked"}), Snapshot::SnapshotError);
}

TEST(ProjectSnapshotManifest, EntriesTravelAsJsonWithEveryKeyRequired) {
    // The text is compared exactly: keys in alphabetical order, no spaces, and the mode as a
    // decimal number. Reading it back must give an equal entry.
    const ManifestEntry entry{"docs/current", 12, 41453, Snapshot::sha256Hex("../README.md")};
    const std::optional<std::string> text = Json::toJson(entry, Json::Form::agent);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"mode\":41453,\"path\":\"docs/current\",\"sha256\":\"" + entry.sha256 + "\",\"size\":12}");
    EXPECT_EQ(Json::fromJson<ManifestEntry>(*text, Json::Form::agent), entry);
    // The first four texts each lack one key: sha256, mode, size, then path. The fifth has them
    // all, but its mode of 70000 is above 65535, the most that 16 bits hold.
    for (const char* missing : {"{\"path\":\"a\",\"size\":1,\"mode\":420}", "{\"path\":\"a\",\"size\":1,\"sha256\":\"x\"}",
                                "{\"path\":\"a\",\"mode\":420,\"sha256\":\"x\"}", "{\"size\":1,\"mode\":420,\"sha256\":\"x\"}",
                                "{\"path\":\"a\",\"size\":1,\"mode\":70000,\"sha256\":\"x\"}"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Json::fromJson<ManifestEntry>(missing, Json::Form::agent), std::nullopt);
    }
}

TEST(ProjectSnapshotDigest, HexDigits) {
    EXPECT_EQ(Snapshot::sha256Hex(""), emptyDigest);
    EXPECT_EQ(Snapshot::sha256Hex("hello\n"), helloDigest);
    // The explicit length 3 keeps the zero byte and the "b" after it; built from the literal
    // alone, the string would end at "a".
    EXPECT_NE(Snapshot::sha256Hex(std::string("a\0b", 3)), Snapshot::sha256Hex("ab"));  // every byte counts

    Snapshot::Digest digest{};
    digest[0] = 0x00;
    digest[1] = 0x0f;
    digest[2] = 0xa0;
    digest[31] = 0xff;
    // Each byte becomes its own two-digit, lower-case pair with the leading zero kept, so 0x0f
    // gives "0f" and joining the pairs always gives 64 characters.
    const std::vector<std::string> pairs = hexString(digest);
    ASSERT_EQ(pairs.size(), 32u);
    EXPECT_EQ(pairs[0], "00");
    EXPECT_EQ(pairs[1], "0f");
    EXPECT_EQ(pairs[2], "a0");
    EXPECT_EQ(pairs[31], "ff");

    // Feeding the text in two parts must give the same digest as hashing it whole, which is what
    // reading a large file in pieces relies on.
    Snapshot::Sha256 pieces;
    pieces.update("hel", 3);
    pieces.update("lo\n", 3);
    std::string joined;
    for (const std::string& pair : hexString(pieces.finish())) joined += pair;
    EXPECT_EQ(joined, helloDigest);
}

}  // namespace

}  // namespace projectSnapshotManifestTest
