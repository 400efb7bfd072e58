/*
 * Checks how two project manifests are compared and when a snapshot is refused for its size.
 * need() names the files whose content has to be sent and removed() those that are gone, both
 * judged from the entries alone, without touching any file. limitsExceeded() returns the text of
 * the first limit broken, or nothing. All the tests are tables of small manifests built by
 * entry().
 */
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace projectSnapshotCompareTest {
namespace {

using Snapshot::Manifest;
using Snapshot::ManifestEntry;
using Paths = std::vector<std::string>;

// Takes the digest before the mode, the reverse of the order in ManifestEntry, because tests vary
// it more often. The default mode 420 is octal 0644.
ManifestEntry entry(const std::string& path, std::int64_t size, const std::string& sha = "aa", std::uint16_t mode = 420) {
    return {path, size, mode, sha};
}

// A path is needed if the old manifest lacks it or holds another size or digest; the mode does not
// matter. In the last row c is missing and a went from 1 to 9 bytes, so the result is c, a in the
// new order, while x and y follow the old one. Duplicates in the old list are reported twice as
// removed, but for need() the later entry decides.
TEST(ProjectSnapshotCompare, NeedAndRemoved) {
    struct Case {
        const char* name;
        Manifest newer;
        Manifest older;
        Paths need;
        Paths removed;
    };
    const Case cases[] = {
        {"nothing held", {entry("a", 1), entry("b", 2)}, {}, {"a", "b"}, {}},
        {"nothing new", {}, {entry("a", 1), entry("b", 2), entry("a", 1)}, {}, {"a", "b", "a"}},
        {"unchanged", {entry("a", 1)}, {entry("a", 1)}, {}, {}},
        {"mode alone changed", {entry("a", 1, "aa", 0755)}, {entry("a", 1, "aa", 0644)}, {}, {}},
        {"same size, other digest", {entry("a", 1, "bb")}, {entry("a", 1, "aa")}, {"a"}, {}},
        {"other size, same digest", {entry("a", 2)}, {entry("a", 1)}, {"a"}, {}},
        {"the later of two old entries counts", {entry("a", 1, "bb")}, {entry("a", 1, "bb"), entry("a", 1, "aa")}, {"a"}, {}},
        {"the later of two old entries counts, matching", {entry("a", 1, "bb")}, {entry("a", 1, "aa"), entry("a", 1, "bb")}, {}, {}},
        {"new order and old order",
         {entry("c", 3), entry("a", 9), entry("d", 4)},
         {entry("d", 4), entry("x", 1), entry("a", 1), entry("y", 1)},
         {"c", "a"},
         {"x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Snapshot::need(c.newer, c.older), c.need);
        EXPECT_EQ(Snapshot::removed(c.newer, c.older), c.removed);
    }
}

Manifest ofSizes(std::size_t count, std::int64_t size) {
    Manifest out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(entry("f" + std::to_string(i), size));
    return out;
}

TEST(ProjectSnapshotCompare, Limits) {
    // Two files of this size meet the limit exactly; one byte more on each goes over it although
    // neither file does so alone.
    const std::int64_t half = Snapshot::maxBytes / 2;
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();  // sizes of a peer's manifest
    struct Case {
        const char* name;
        Manifest entries;
        std::optional<std::string> refusal;
    };
    // The rows also fix the order of the checks: the file count first, then the first single file
    // over the limit in list order, so huge.bin is named and not the larger x, and the sum last.
    // The lowest 64-bit value plus -1 cannot be represented and must count as over, not wrap
    // round.
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"exactly the file limit", ofSizes(20000, 1), std::nullopt},
        {"one file over", ofSizes(20001, 1), "the snapshot has 20001 files (limit 20000)"},
        {"too many files wins over size", ofSizes(20001, Snapshot::maxBytes + 1), "the snapshot has 20001 files (limit 20000)"},
        {"one file one byte over", {entry("small", 1), entry("huge.bin", Snapshot::maxBytes + 1), entry("x", Snapshot::maxBytes + 5)},
         "huge.bin is over the snapshot limit (500 MB)"},
        {"one file exactly at the limit", {entry("big", Snapshot::maxBytes)}, std::nullopt},
        {"two just over half", {entry("a", half + 1), entry("b", half + 1)}, "the snapshot is over 500 MB (the limit)"},
        {"sum exactly at the limit", {entry("a", half), entry("b", half)}, std::nullopt},
        {"sum that overflows", {entry("a", lowest), entry("b", -1)}, "the snapshot is over 500 MB (the limit)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Snapshot::limitsExceeded(c.entries), c.refusal);
    }
}

}  // namespace

}  // namespace projectSnapshotCompareTest
