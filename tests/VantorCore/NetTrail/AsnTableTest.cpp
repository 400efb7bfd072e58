/*
 * Checks the owner table from two sides: AsnTable, which packs, parses, finds and searches the
 * binary image, and AsnTableSource, which makes such an image from tab-separated text. Most tests
 * build an image in memory with AsnTable::raw, hand it to AsnTable::parse and compare owners as
 * short strings through ownerName. AsnTable::parse takes a compressed image as its first argument
 * and a plain one as its second, and gives no table when neither can be used. The last test runs
 * the separate driver program through a shell and reads back the file it wrote.
 */
#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/AsnTableSource.hpp"
#include "VantorCore/NetTrail/RawDeflate.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <sstream>

namespace asnTableTest {

namespace {

// Two owners, three networks, ranges around the lookups below.
std::string sampleImage() {
    return AsnTable::raw("2026-12-01", {"EXAMPLE-NET", "OTHER"},
                         {{64500, 0, "DE"}, {64501, 1, "U"}, {64502, 1, ""}},
                         {{"8.8.4.0", "8.8.4.255", 0}, {"8.8.8.0", "8.8.8.255", 1}, {"9.9.9.9", "9.9.9.9", 2}},
                         {{"2a00:1450::", "2a00:1450:ffff:ffff:ffff:ffff:ffff:ffff", 0}});
}

// Flattens an owner to "name/number/country" so that one comparison covers all three; an empty
// country leaves a trailing slash, as in "OTHER/64502/". The address must be a valid one, as the
// parse result is dereferenced unchecked.
std::optional<std::string> ownerName(const AsnTable& t, const char* address) {
    std::optional<NetOwner> o = t.owner(*NetAddress::parse(address));
    if (!o) return std::nullopt;
    return o->name + "/" + std::to_string(o->asn) + "/" + o->country;
}

TEST(AsnTable, LooksUpOwnersByRange) {
    // Only the compressed argument is given here, so this also proves that an image survives
    // deflating and inflating.
    std::optional<AsnTable> t = AsnTable::parse(RawDeflate::deflate(sampleImage()), std::nullopt);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->date(), "2026-12-01");
    // Owners are counted by name, not by entry: three entries share two names. The range count
    // adds both families, three IPv4 and one IPv6.
    EXPECT_EQ(t->ownerCount(), 2u);
    EXPECT_EQ(t->rangeCount(), 4u);
    struct Case {
        const char* address;
        std::optional<std::string> owner;
    } cases[] = {
        {"8.8.4.0", "EXAMPLE-NET/64500/DE"},  // a range's first address
        {"8.8.4.255", "EXAMPLE-NET/64500/DE"},  // and its last
        {"8.8.5.0", std::nullopt},              // between two ranges
        {"8.8.8.8", "OTHER/64501/U"},           // one letter and a space: the letter
        {"9.9.9.9", "OTHER/64502/"},            // two spaces: empty
        {"1.1.1.1", std::nullopt},              // below the first range
        {"10.1.2.3", std::nullopt},             // not public: never searched
        {"192.168.1.1", std::nullopt},
        {"100.64.0.1", std::nullopt},
        {"fe80::1", std::nullopt},
        {"2a00:1450::1", "EXAMPLE-NET/64500/DE"},
        {"2a00:1451::", std::nullopt},
    };
    // The address is printed on failure, since a loop would otherwise not show which case went
    // wrong.
    for (const auto& c : cases) EXPECT_EQ(ownerName(*t, c.address), c.owner) << c.address;
}

TEST(AsnTable, OfRangesSharingAFirstAddressTheLastIsTried) {
    std::string image = AsnTable::raw("d", {"A", "B"}, {{1, 0, "AA"}, {2, 1, "BB"}},
                                      {{"8.0.0.0", "8.255.255.255", 0}, {"8.0.0.0", "8.0.0.255", 1}}, {});
    std::optional<AsnTable> t = AsnTable::parse(std::nullopt, image);
    ASSERT_TRUE(t);
    EXPECT_EQ(ownerName(*t, "8.0.0.1"), "B/2/BB");
    EXPECT_EQ(ownerName(*t, "8.1.0.0"), std::nullopt);
}

// Each kind of damage must end in an empty optional, never in a partly filled table. Longer input
// is accepted, shorter input is not.
TEST(AsnTable, DamagedImagesGiveNoTable) {
    std::string image = sampleImage();
    EXPECT_TRUE(AsnTable::parse(std::nullopt, image + "trailing bytes are ignored"));
    // Cut anywhere from the magic to inside the last IPv6 range.
    for (std::size_t cut = 0; cut < image.size(); ++cut)
        EXPECT_FALSE(AsnTable::parse(std::nullopt, std::string_view(image).substr(0, cut))) << cut;

    // Bytes written over an otherwise good image. The counts are 32-bit little-endian numbers: 80
    // 96 98 00 reads as 0x00989680, which is 10,000,000. The image is far too short for so many
    // items, so the count has to be refused.
    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
    } cases[] = {
        {"wrong magic", 0, "TKAS0002"},
        {"10,000,000 owner names", 24, std::string("\x80\x96\x98\x00", 4)},
        {"50,000,000 IPv4 ranges", 32, std::string("\x80\xF0\xFA\x02", 4)},
    };
    for (const auto& c : cases) {
        // A new copy for each case, so that one kind of damage cannot hide another.
        std::string damaged = image;
        damaged.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_FALSE(AsnTable::parse(std::nullopt, damaged)) << c.what;
    }
    // An index one past the end, of an entry's owner and of a range's entry.
    EXPECT_FALSE(AsnTable::parse(std::nullopt, AsnTable::raw("d", {"A"}, {{1, 1, "AA"}}, {}, {})));
    // With one entry in the table 0 is the only valid index, so a range that names entry 5 points
    // outside it.
    EXPECT_FALSE(AsnTable::parse(std::nullopt, AsnTable::raw("d", {"A"}, {{1, 0, "AA"}},
                                                            {{"8.0.0.0", "8.0.0.1", 5}}, {})));
    // An image that is not compressed, or a stream cut short.
    EXPECT_FALSE(AsnTable::parse(image, std::nullopt));
    std::string packed = RawDeflate::deflate(image);
    // Half of the stream still begins correctly, so the failure has to come from its missing end.
    EXPECT_FALSE(AsnTable::parse(std::string_view(packed).substr(0, packed.size() / 2), std::nullopt));
    EXPECT_FALSE(AsnTable::parse(std::nullopt, std::nullopt));
}

TEST(AsnTable, DateFieldEndsAtItsFirstZeroByteOrAfterSixteenBytes) {
    // The result of the parse is dereferenced at once, which also requires that an image with no
    // names, entries or ranges is a valid table.
    auto dateOf = [](std::string date) {
        return AsnTable::parse(std::nullopt, AsnTable::raw(date, {}, {}, {}, {}))->date();
    };
    // The input has 19 characters; the 16 that fit are kept and XYZ is dropped. With all 16 bytes
    // used there is no zero byte to end the text, so the reader must stop at the field's length.
    EXPECT_EQ(dateOf("0123456789abcdefXYZ"), "0123456789abcdef");
    EXPECT_EQ(dateOf("2026-12-01"), "2026-12-01");
    EXPECT_EQ(dateOf(""), "");
}

// AsnTable::raw throws AsnTableError instead of writing an image that would not parse: for text
// that is no address, for an address in the list of the other family, and for a name of 65536
// bytes, one more than an unsigned 16-bit number can hold.
TEST(AsnTable, BuilderRefusesWhatItCannotEncode) {
    EXPECT_THROW(AsnTable::raw("d", {}, {}, {{"8.0.0.0", "nonsense", 0}}, {}), AsnTableError);
    EXPECT_THROW(AsnTable::raw("d", {}, {}, {{"::1", "::2", 0}}, {}), AsnTableError);
    EXPECT_THROW(AsnTable::raw("d", {}, {}, {}, {{"8.0.0.0", "8.0.0.1", 0}}), AsnTableError);
    EXPECT_THROW(AsnTable::raw("d", {std::string(65536, 'x')}, {}, {}, {}), AsnTableError);
}

// Follows the search for the table file from an executable's path. Files are added one at a time,
// so each step shows which place wins: nothing, then a Resources folder in a directory further up,
// then the share folder of the same prefix, which is preferred even though the other copy still
// exists. Empty files are enough, as the search does not look at their contents.
TEST(AsnTable, FindsTheShippedFileBesideTheExecutable) {
    TestFolder folder;
    auto bin = folder.path() / "prefix" / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "tavvan") << "";
    EXPECT_EQ(AsnTable::bundled(bin / "tavvan"), std::nullopt);

    auto ancestorCopy = folder.path() / "Resources" / "NetTrail" / "asn-table.bin";
    std::filesystem::create_directories(ancestorCopy.parent_path());
    std::ofstream(ancestorCopy) << "";
    EXPECT_EQ(AsnTable::bundled(bin / "tavvan"), ancestorCopy);

    auto installed = folder.path() / "prefix" / "share" / "tavrin-kelvane" / "NetTrail" / "asn-table.bin";
    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "";
    EXPECT_EQ(AsnTable::bundled(bin / "tavvan"), installed);
    // A link to the executable is followed to where it really lies.
    std::filesystem::create_symlink(bin / "tavvan", folder.path() / "link");
    // The link lies in the folder that holds Resources, two levels above bin. Searching from the
    // link's own place could not reach the installed file under prefix, so this result needs the
    // link resolved first.
    EXPECT_EQ(AsnTable::bundled(folder.path() / "link"), installed);

    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before it is loaded.
    std::ofstream(installed, std::ios::binary) << RawDeflate::deflate(sampleImage());
    std::optional<AsnTable> t = AsnTable::load(installed);
    ASSERT_TRUE(t);
    EXPECT_EQ(ownerName(*t, "8.8.8.8"), "OTHER/64501/U");
    EXPECT_FALSE(AsnTable::load(folder.path() / "missing.bin"));
}

// The columns are first address, last address, network number, country and owner name. The lines
// are out of order and the two families are mixed, yet the lookups work, so the builder has to
// sort them itself. The blank line is skipped, and the name used by two lines is stored once,
// which makes two owners.
TEST(AsnTableSource, BuildsATableFromTabSeparatedLinesInAnyOrder) {
    std::istringstream lines("9.9.9.0\t9.9.9.255\t64502\tCH\tQUAD\n"
                             "\n"
                             "8.8.8.0\t8.8.8.255\t64500\tUS\tEXAMPLE-NET\n"
                             "2a00:1450::\t2a00:1450::ffff\t64500\tUS\tEXAMPLE-NET\n");
    std::optional<AsnTable> t = AsnTable::parse(std::nullopt, AsnTableSource::image(lines, "2026-12-17"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ownerCount(), 2u);
    EXPECT_EQ(ownerName(*t, "8.8.8.8"), "EXAMPLE-NET/64500/US");
    EXPECT_EQ(ownerName(*t, "9.9.9.9"), "QUAD/64502/CH");
    EXPECT_EQ(ownerName(*t, "2a00:1450::1"), "EXAMPLE-NET/64500/US");
}

TEST(AsnTableSource, NamesTheLineItCannotTake) {
    struct Case {
        const char* text;
        std::size_t line;
    } cases[] = {
        {"8.8.8.0\t8.8.8.255\t1\tUS\tA\n8.8.8.9\t8.8.9.0\t2\tUS\tB\n", 2},  // overlaps line 1
        {"8.8.8.9\t8.8.9.0\t2\tUS\tB\n8.8.8.0\t8.8.8.255\t1\tUS\tA\n", 2},  // the same, listed first
        {"8.8.8.0\t8.8.8.255\t1\tUS\tA\n1.2.3.4\t1.2.3.4\n", 2},             // fields missing
        {"8.8.8.0\tnonsense\t1\tUS\tA\n", 1},
        {"8.8.8.255\t8.8.8.0\t1\tUS\tA\n", 1},                                 // reversed
        {"8.8.8.0\t::1\t1\tUS\tA\n", 1},
        {"8.8.8.0\t8.8.8.1\t-1\tUS\tA\n", 1},
        {"8.8.8.0\t8.8.8.1\t4294967296\tUS\tA\n", 1},
        {"8.8.8.0\t8.8.8.1\t1\tUSA\tA\n", 1},
    };
    for (const auto& c : cases) {
        std::istringstream lines(c.text);
        try {
            AsnTableSource::image(lines, "d");
            // Reached only when nothing was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const AsnTableSourceError& e) {
            EXPECT_EQ(e.line, c.line) << c.text << e.what();
        }
    }
}

// Runs the trail driver built beside this program; its exit status and standard error.
std::pair<int, std::string> runTableMake(const std::filesystem::path& tsv, const std::filesystem::path& out) {
    // The link /proc/self/exe leads to the running test program on Linux, so the driver is found
    // whatever the working directory is.
    std::string driver = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trail-driver").string();
    // The quotes keep paths with spaces in one piece. Standard error is joined to standard output
    // because popen reads only the latter, so the text returned holds both.
    std::string command = "'" + driver + "' asn-table-make '" + tsv.string() + "' '" + out.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    // Reads to the end of the output before pclose, which waits for the driver to finish; a driver
    // blocked on a full pipe would otherwise never get there.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int status = ::pclose(pipe);
    // A driver ended by a signal has no exit status and is reported as -1, which no normal exit
    // can give.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(AsnTableSource, TheDriverWritesATableOrNamesTheBadLine) {
    TestFolder folder;
    std::ofstream(folder / "good.tsv") << "8.8.8.0\t8.8.8.255\t64500\tUS\tEXAMPLE-NET\n";
    // Success is silent: status 0 and not a word on either stream.
    EXPECT_EQ(runTableMake(folder / "good.tsv", folder / "table.bin"), (std::pair<int, std::string>{0, ""}));
    std::optional<AsnTable> t = AsnTable::load(folder / "table.bin");
    ASSERT_TRUE(t);
    EXPECT_EQ(ownerName(*t, "8.8.8.8"), "EXAMPLE-NET/64500/US");

    std::ofstream(folder / "bad.tsv") << "8.8.8.0\t8.8.8.255\t64500\tUS\tA\n8.8.8.0\t8.8.8.1\t1\tUS\tB\n";
    auto [status, output] = runTableMake(folder / "bad.tsv", folder / "bad.bin");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "line 2: overlaps line 1\n");
    // A failed run must not leave an output file behind that a later load could pick up.
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.bin"));
}

}  // namespace

}  // namespace asnTableTest
