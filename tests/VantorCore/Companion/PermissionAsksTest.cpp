/*
 * Follows a permission request from the hook's JSON to a stored ask and back out of the folder.
 * `parse` turns the JSON into an ask and notes the transcript's size at that moment; `record` also
 * saves it as a file named after its id. `pending` later lists the folder, using the rule that
 * `isOpen` tests alone: an ask is over once its transcript has grown or twelve hours have passed.
 * Listing also deletes, so a call to `pending` changes the folder. File sizes come through a
 * function argument, which lets most tests use a table instead of real transcripts.
 */
#include "VantorCore/Companion/PermissionAsks.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace permissionAsksTest {
namespace {

namespace fs = std::filesystem;
// The half second shows whether the fraction of a date survives parsing and storing.
const Date now = Clock::fromSecondsSince1970(1800000000.5);

// Sizes from a table; paths not in it have none.
struct Sizes {
    std::map<std::string, std::int64_t> table;
    PermissionAsks::SizeOf fn() const {
        // Holds a pointer to this object, so the `Sizes` must outlive the function. Entries
        // changed later are seen by functions already handed out.
        return [this](const std::string& path) -> std::optional<std::int64_t> {
            auto it = table.find(path);
            if (it == table.end()) return std::nullopt;
            return it->second;
        };
    }
};

// Everything is pasted in unescaped: `toolInput` must be valid JSON by itself, and `extra` must
// begin with a comma to add a further field.
std::string request(const std::string& tool, const std::string& toolInput, const std::string& extra = "") {
    return R"({"hook_event_name":"PermissionRequest","session_id":"S1","tool_name":")" + tool +
           R"(","transcript_path":"/t/s1.jsonl","cwd":"/work","tool_input":)" + toolInput + extra + "}";
}

// A request needs a JSON object, the right event name, a session that is a non-empty string and a
// tool name that is a string. Each input breaks one of these.
TEST(PermissionAsks, ParseRefusesWhatIsNotARequest) {
    Sizes sizes;
    for (std::string input : {std::string("not json"), std::string("[1]"),
                              std::string(R"({"session_id":"S","tool_name":"Bash"})"),
                              std::string(R"({"hook_event_name":"PreToolUse","session_id":"S","tool_name":"Bash"})"),
                              std::string(R"({"hook_event_name":"PermissionRequest","tool_name":"Bash"})"),
                              std::string(R"({"hook_event_name":"PermissionRequest","session_id":"","tool_name":"B"})"),
                              std::string(R"({"hook_event_name":"PermissionRequest","session_id":7,"tool_name":"B"})"),
                              std::string(R"({"hook_event_name":"PermissionRequest","session_id":"S","tool_name":1})")})
        EXPECT_FALSE(PermissionAsks::parse(input, now, sizes.fn())) << input;
}

TEST(PermissionAsks, TextAndNoteByTool) {
    Sizes sizes{{{"/t/s1.jsonl", 4096}}};
    struct Case {
        std::string tool, input, text;
        std::optional<std::string> note;
    };
    // The text is the command, path or query when there is one. Otherwise it is the whole input as
    // indented JSON with sorted keys and plain slashes, and with an empty or non-object input just
    // the tool's name. An empty `url` counts as missing, so WebFetch falls back to the JSON. The
    // note is the trimmed description, and Edit shows that not every tool gets one.
    const std::vector<Case> cases{
        {"Bash", R"({"command":"make -j4","description":"  Build it\n"})", "make -j4", "Build it"},
        {"Bash", R"({"command":"ls","description":" \n "})", "ls", std::nullopt},
        {"Edit", R"({"file_path":"/a/b.cpp","description":"x"})", "/a/b.cpp", std::nullopt},
        {"Bash", R"({"timeout":5})", "{\n  \"timeout\": 5\n}", std::nullopt},
        {"Bash", "{}", "Bash", std::nullopt},
        {"Bash", "[1,2]", "Bash", std::nullopt},
        {"WebFetch", R"({"url":"","prompt":"p"})", "{\n  \"prompt\": \"p\",\n  \"url\": \"\"\n}", std::nullopt},
        {"mcp__x", R"({"z":"a/b","a":1})", "{\n  \"a\": 1,\n  \"z\": \"a/b\"\n}", std::nullopt},
        {"WebSearch", R"({"query":"weather"})", "weather", std::nullopt},
    };
    for (const auto& c : cases) {
        auto ask = PermissionAsks::parse(request(c.tool, c.input), now, sizes.fn());
        ASSERT_TRUE(ask) << c.tool << " " << c.input;
        EXPECT_EQ(ask->text, c.text) << c.input;
        EXPECT_EQ(ask->note, c.note) << c.input;
        // The transcript's size at parse time, against which later growth is measured.
        EXPECT_EQ(ask->offset, 4096);
        EXPECT_EQ(ask->folder, "/work");
        EXPECT_EQ(ask->session, "S1");
        EXPECT_EQ(ask->at, now);
        EXPECT_EQ(ask->id.size(), 36u);
        EXPECT_EQ(ask->agent, std::nullopt);
    }
    auto withAgent = PermissionAsks::parse(request("Read", "{}", R"(,"agent_type":"")"), now, sizes.fn());
    ASSERT_TRUE(withAgent);
    // An empty agent is kept as it is and stays distinct from a missing one.
    EXPECT_EQ(withAgent->agent, "");
}

TEST(PermissionAsks, LongTextsAreCutByCharacters) {
    Sizes sizes;
    // Two-byte characters tell a limit in characters from one in bytes: 20000 of them are 40000
    // bytes and must still pass whole.
    const std::string e = "\xC3\xA9";  // one character, two bytes
    std::string whole, over;
    for (int i = 0; i < 20000; ++i) whole += e;
    over = whole + "x";
    std::string longNote(301, 'n');
    auto kept = PermissionAsks::parse(request("Bash", R"({"command":")" + whole + R"(","description":")" + longNote +
                                                          R"("})"),
                                      now, sizes.fn());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, whole);
    // `cut` speaks of the text alone; the note lost its 301st character and the flag stays false.
    EXPECT_FALSE(kept->cut);
    EXPECT_EQ(kept->note, std::string(300, 'n'));
    EXPECT_EQ(kept->offset, 0) << "no size for the transcript";
    auto cut = PermissionAsks::parse(request("Bash", R"({"command":")" + over + R"("})"), now, sizes.fn());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text, whole);
    EXPECT_TRUE(cut->cut);
}

TEST(PermissionAsks, OpenWhileTheTranscriptHasNotGrownForTwelveHours) {
    Sizes sizes{{{"/t/s1.jsonl", 100}}};
    PermissionAsk ask;
    ask.transcript = "/t/s1.jsonl";
    ask.offset = 100;
    struct Case {
        double age;
        std::int64_t size;
        bool open;
    };
    // Age must be below 43200 seconds, and the size must not exceed the offset of 100. A
    // transcript that shrank to 50 keeps the ask open, as does a date an hour in the future.
    for (auto [age, size, open] : {Case{43199.9, 100, true}, Case{43200, 100, false}, Case{0, 101, false},
                                   Case{0, 50, true}, Case{-3600, 100, true}}) {
        sizes.table["/t/s1.jsonl"] = size;
        ask.at = Clock::fromSecondsSince1970(Clock::secondsSince1970(now) - age);
        EXPECT_EQ(PermissionAsks::isOpen(ask, now, sizes.fn()), open) << age << " s, size " << size;
    }
    // Without a size there is no way to tell whether the transcript grew, and the ask counts as
    // over.
    sizes.table.clear();
    ask.at = now;
    EXPECT_FALSE(PermissionAsks::isOpen(ask, now, sizes.fn())) << "transcript gone";
}

TEST(PermissionAsks, RecordStoresAPrivateFileThatListingReturns) {
    TestFolder root;
    // This folder doesn't exist yet; `record` has to create it, with access for the owner only.
    const fs::path folder = root / "asks";
    TestFolder transcripts;
    const fs::path transcript = transcripts / "s.jsonl";
    ASSERT_TRUE(Files::writeAtomically(transcript, "line\n"));
    const std::string input = R"({"hook_event_name":"PermissionRequest","session_id":"S","tool_name":"Bash",)"
                              R"("transcript_path":")" + transcript.string() + R"(","tool_input":{"command":"rm x"}})";
    auto first = PermissionAsks::record(input, now, folder, PermissionAsks::fileSize);
    // The same input at the same time still gives a second ask with its own id, so neither file
    // overwrites the other.
    auto second = PermissionAsks::record(input, now, folder, PermissionAsks::fileSize);
    ASSERT_TRUE(first && second);
    // "line" and its newline make 5 bytes.
    EXPECT_EQ(first->offset, 5);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / (first->id + ".json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(PermissionAsks::record("{}", now, folder, PermissionAsks::fileSize));

    auto listed = PermissionAsks::pending(now + std::chrono::seconds(5), folder, PermissionAsks::fileSize);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_LT(listed[0].id, listed[1].id) << "equal dates go by id";
    // Compares all fields of the ask, so one that is not written or not read back would show up
    // here.
    EXPECT_EQ(listed[0], first->id < second->id ? *first : *second) << "the file reads back whole";

    // Grows the transcript from 5 to 10 bytes, past the recorded offset, which ends both asks at
    // once.
    ASSERT_TRUE(Files::writeAtomically(transcript, "line\nmore\n"));
    EXPECT_TRUE(PermissionAsks::pending(now, folder, PermissionAsks::fileSize).empty());
    EXPECT_TRUE(fs::is_empty(folder)) << "asks of a grown transcript are deleted";

    // Recording works without a transcript, but the ask can't stay open because no size is found
    // for it; the next listing removes it.
    const std::string noTranscript = R"({"hook_event_name":"PermissionRequest","session_id":"S","tool_name":"Read"})";
    auto lonely = PermissionAsks::record(noTranscript, now, folder, PermissionAsks::fileSize);
    ASSERT_TRUE(lonely);
    EXPECT_EQ(lonely->offset, 0);
    EXPECT_TRUE(PermissionAsks::pending(now, folder, PermissionAsks::fileSize).empty());
    EXPECT_TRUE(fs::is_empty(folder));
}

// Padding adds exactly one byte each to the file, which lets a test hit a size limit to the byte.
std::string askFile(const std::string& id, double at, std::size_t padding = 0) {
    return R"({"id":")" + id + R"(","session":"S","transcript":"/t","offset":0,"folder":"","tool":"Bash","text":")" +
           std::string(padding, 'x') + R"(","cut":false,"at":)" + std::to_string(at) + "}";
}

TEST(PermissionAsks, ListingBoundsItsWorkAndDeletesWhatItCannotUse) {
    TestFolder folder;
    Sizes sizes{{{"/t", 0}}};
    const double t = Clock::secondsSince1970(now);
    const std::string frame = askFile("B", t - 10);
    // Ids A and B have the same length, so one measured frame serves both files: b-limit.json
    // comes to exactly 160000 bytes and a-large.json to 160001.
    const std::size_t fill = 160000 - frame.size();
    auto put = [&](const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(Files::writeAtomically(folder / name, bytes));
        // The size function is asked about the ask files as well as the transcript, so each file's
        // real size goes into the table.
        sizes.table[(folder / name).string()] = static_cast<std::int64_t>(bytes.size());
    };
    put("a-large.json", askFile("A", t - 10, fill + 1));
    put("b-limit.json", askFile("B", t - 10, fill));
    put("c-bad.json", "{");
    // Exactly twelve hours old, the first age that counts as over.
    put("d-old.json", askFile("D", t - 43200));
    put("e-later.json", askFile("E", t - 20));
    put("notes.txt", "keep");
    ASSERT_EQ(fs::file_size(folder / "b-limit.json"), 160000u);

    auto listed = PermissionAsks::pending(now, folder.path(), sizes.fn());
    // Oldest first: E is 20 seconds old and B 10, though their file names sort the other way. The
    // oversized, broken and expired files are deleted, while notes.txt stays because it isn't a
    // .json file.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, "E");
    EXPECT_EQ(listed[1].id, "B");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
    // Directory order is unspecified, so names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"b-limit.json", "e-later.json", "notes.txt"}));
}

TEST(PermissionAsks, ListingLooksAtTheFirstTwoHundredNamesOnly) {
    TestFolder folder;
    Sizes sizes;  // the transcript has no size: every ask examined is over
    for (int i = 0; i < 250; ++i) {
        char name[16];
        // Leading zeros make the order by name equal the order by number, so the first two hundred
        // are 000 to 199.
        std::snprintf(name, sizeof name, "%03d.json", i);
        ASSERT_TRUE(Files::replaceUnsynced(folder / name, askFile(name, Clock::secondsSince1970(now))));
    }
    EXPECT_TRUE(PermissionAsks::pending(now, folder.path(), sizes.fn()).empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Every file looked at is deleted, so the 50 left, starting at 200.json, are the ones the
    // listing never reached.
    ASSERT_EQ(left.size(), 50u);
    EXPECT_EQ(left.front(), "200.json");
    EXPECT_TRUE(PermissionAsks::pending(now, folder / "missing", sizes.fn()).empty());
}

// The bytes this thread has read with read(2) and its kin so far.
std::uint64_t bytesReadByThisThread() {
    // Linux only. If the counter can't be read the result is 0, and the lower bound in the test
    // below then fails instead of passing unnoticed.
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST(PermissionAsks, AFileLargerThanItsSizeSaidIsReadNoFurtherThanTheLimit) {
    TestFolder folder;
    Sizes sizes;  // no size known: the file itself is read
    // 1 MiB of spaces, far over the limit of 160000 bytes, with no known size that could rule the
    // file out before it is opened.
    ASSERT_TRUE(Files::writeAtomically(folder / "grown.json", std::string(1 << 20, ' ')));
    const std::uint64_t before = bytesReadByThisThread();
    EXPECT_TRUE(PermissionAsks::pending(now, folder.path(), sizes.fn()).empty());
    const std::uint64_t read = bytesReadByThisThread() - before;
    // The limit and one byte more, beside what reading the counter itself takes (a read
    // in 16 KiB steps past the limit takes 163840).
    EXPECT_GE(read, 160001u);
    EXPECT_LE(read, 160001u + 1024u);
    EXPECT_FALSE(fs::exists(folder / "grown.json"));
}

TEST(PermissionAsks, ALinkInPlaceOfAnAskIsNotFollowed) {
    TestFolder folder, elsewhere;
    Sizes sizes{{{"/t", 0}}};
    const fs::path target = elsewhere / "real.json";
    // The target is a valid, open ask, so it would be listed if the link were followed; an empty
    // result proves that it isn't.
    ASSERT_TRUE(Files::writeAtomically(target, askFile("L", Clock::secondsSince1970(now))));
    fs::create_symlink(target, folder / "link.json");
    // A link to an endless device is neither followed nor read from.
    fs::create_symlink("/dev/zero", folder / "zero.json");
    EXPECT_TRUE(PermissionAsks::pending(now, folder.path(), sizes.fn()).empty());
    // `symlink_status` looks at the link itself, where a plain `exists` on the path would follow
    // it. The links must be gone and the target untouched.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link.json")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "zero.json")));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(PermissionAsks::fileSize((folder / "nothing").string()), std::nullopt);
}

}  // namespace
}  // namespace permissionAsksTest
