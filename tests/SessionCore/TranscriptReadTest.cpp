// The incremental reader over transcripts as Claude Code writes them: lines applied once
// each, only after their newline, and a record that starts over for another file.

#include "SessionCore/Live/LiveSessions.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace transcriptReadTest {
namespace {

namespace fs = std::filesystem;

const fs::path fixtures = fs::path(TAVRIN_FIXTURES) / "claude";

// Append mode creates a missing file and otherwise extends the same one, so a record read earlier
// stays valid and continues from its offset. The stream closes within the statement, so the next
// readNew sees the bytes.
void append(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary | std::ios::app) << bytes; }

// No newline is added, because the tests decide when a line counts as finished. The subject is
// inserted unescaped and must be valid inside a JSON string.
std::string taskLine(const std::string& subject) {
    return R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"TaskCreate","input":{"subject":")" +
           subject + R"("}}]}})";
}

// Drops number and status, so cases can compare just which tasks were applied and in what order.
std::vector<std::string> taskTexts(const LiveSessions::Parsed& record) {
    std::vector<std::string> texts;
    for (const auto& task : record.tasks) texts.push_back(task.text);
    return texts;
}

TEST(TranscriptRead, FoldsTitlePromptAndPlanOfARealTranscriptAndReadsNothingTwice) {
    const fs::path transcript = fixtures / "-home-me-app/3f2a.jsonl";
    LiveSessions::Parsed record;
    LiveSessions::readNew(transcript, record);
    // The offset covers lines that change nothing in the record too, otherwise they would be read
    // again on each call.
    EXPECT_EQ(record.offset, fs::file_size(transcript));
    EXPECT_EQ(record.title, "Linker fix");
    EXPECT_EQ(record.prompt, "The build fails on the linker step.\nFix it and\n  run the tests.");
    const LiveSessions::Plan plan{{{"Read the linker error", "completed"},
                                   {"Fixing the link order", "in_progress"},
                                   {"Run the tests", "pending"}}};
    EXPECT_EQ(record.plan, plan);

    // Comparing the whole record, offset included, shows that a second read of an unchanged file
    // has no effect at all.
    const LiveSessions::Parsed once = record;
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(record, once);
}

TEST(TranscriptRead, TasksAndASideChainOfRealTranscripts) {
    LiveSessions::Parsed tasks;
    LiveSessions::readNew(fixtures / "-home-me-app/7c41.jsonl", tasks);
    const std::vector<LiveSessions::Task> expected{{"1", "Collect the changes", "in_progress"},
                                                   {"2", "Write the notes", "pending"}};
    EXPECT_EQ(tasks.tasks, expected);
    // Two tasks were created, so 3 is the number the next one will get.
    EXPECT_EQ(tasks.nextTask, 3);

    // The side chain's TodoWrite stands between the plan and its advance.
    LiveSessions::Parsed plan;
    LiveSessions::readNew(fixtures / "-home-me-site/b5e6.jsonl", plan);
    const LiveSessions::Plan advanced{{{"Pick the colours", "completed"}, {"Write the style sheet", "in_progress"}}};
    // Had the side chain's list been folded in, it would have replaced the plan, and the advance
    // would have acted on the wrong steps.
    EXPECT_EQ(plan.plan, advanced);
    EXPECT_EQ(plan.prompt, "Add a dark theme");
}

// The line "two" arrives in three pieces: 40 bytes, the rest of its JSON, then the newline. The
// record may change only after the third.
TEST(TranscriptRead, ALastLineIsAppliedOnceAfterItsNewline) {
    TestFolder folder;
    const fs::path transcript = folder / "s.jsonl";
    append(transcript, taskLine("one") + "\n");
    const std::string partial = taskLine("two");
    append(transcript, partial.substr(0, 40));

    LiveSessions::Parsed record;
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(taskTexts(record), std::vector<std::string>{"one"});
    // The line for "one" has 119 bytes, so with its newline the next line starts at 120. The
    // offset stays there rather than at the last byte seen, so that the unfinished line is later
    // read again from its beginning.
    const std::uint64_t lineStart = taskLine("one").size() + 1;
    EXPECT_EQ(record.offset, lineStart);

    append(transcript, partial.substr(40));
    // The JSON is complete by now and would parse, yet the line must wait, since the newline alone
    // marks it as finished.
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(record.offset, lineStart) << "still no newline";
    EXPECT_EQ(taskTexts(record), std::vector<std::string>{"one"});

    append(transcript, "\n");
    // The second call would add "two" again if the offset had not moved past the line.
    LiveSessions::readNew(transcript, record);
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(taskTexts(record), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(record.offset, fs::file_size(transcript));
}

TEST(TranscriptRead, AnotherFileInThePlaceStartsAFreshRecordWhateverItsLength) {
    TestFolder folder;
    const fs::path transcript = folder / "s.jsonl";
    append(transcript, taskLine("first") + "\n" + taskLine("second") + "\n");
    LiveSessions::Parsed record;
    LiveSessions::readNew(transcript, record);
    ASSERT_EQ(record.tasks.size(), 2U);

    // One record passes through all rows, so each file is measured against the one before it and
    // the order of the rows matters.
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> tasks;
    };
    // The first file has 245 bytes and "shorter" 122. "as long" has 122 again, exactly the offset
    // reached, so size alone would suggest nothing new. "longer" has 364, which by size looks like
    // an ordinary append. Only the identity of the file reveals the last two.
    const std::vector<Case> cases{
        {"shorter", taskLine("short") + "\n", {"short"}},
        {"as long", taskLine("other") + "\n", {"other"}},
        {"longer", taskLine("much") + "\n" + taskLine("longer") + "\n" + taskLine("now") + "\n", {"much", "longer", "now"}},
    };
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file replaced stays, so its inode is not handed to the next one.
        fs::create_hard_link(transcript, folder / ("old-" + std::to_string(++kept)));
        // The rename puts a different file under the same path in one step. It also frees the name
        // new.jsonl, so the next append starts an empty file instead of extending this one.
        const fs::path replacement = folder / "new.jsonl";
        append(replacement, c.content);
        fs::rename(replacement, transcript);
        LiveSessions::readNew(transcript, record);
        EXPECT_EQ(taskTexts(record), c.tasks);
        // Numbering has to restart with the tasks: after "longer" with its three tasks the next
        // number is 4, with nothing carried over from earlier files.
        EXPECT_EQ(record.nextTask, static_cast<std::int64_t>(c.tasks.size()) + 1);
    }

    // Truncated in place: the same file, shorter than the offset.
    std::ofstream(transcript, std::ios::binary | std::ios::trunc) << taskLine("again") << "\n";
    // The new content has 122 bytes against an offset of 364, and that shrinking is the sign to
    // start over.
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(taskTexts(record), std::vector<std::string>{"again"});
}

TEST(TranscriptRead, AnOverlongLineIsSkippedAndReadingGoesOn) {
    TestFolder folder;
    const fs::path transcript = folder / "s.jsonl";
    // 17 MiB without a newline, holding a marker at its start, then a line after it.
    std::string overlong = R"({"type":"custom-title","customTitle":"lost","pad":")";
    // Pads the line to exactly 17 MiB before its closing characters.
    overlong.append((17U << 20) - overlong.size(), 'x');
    // The closing quote and brace make the long line valid JSON. A missing title thus means that
    // it was skipped for its length and not that it failed to parse.
    append(transcript, taskLine("before") + "\n" + overlong + "\"}\n" + taskLine("after") + "\n");

    LiveSessions::Parsed record;
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(taskTexts(record), (std::vector<std::string>{"before", "after"}));
    EXPECT_FALSE(record.title);
    // The offset moves past the skipped line too; stopping before it would keep "after" out of
    // reach.
    EXPECT_EQ(record.offset, fs::file_size(transcript));
}

TEST(TranscriptRead, WhatIsNotARegularFileIsLeftAtOnce) {
    TestFolder folder;
    const fs::path fifo = folder / "x.jsonl";
    // Stops the test on failure, because without the pipe the checks below would pass merely for a
    // missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LiveSessions::Parsed record;
    // Gives the record something to lose, so a reset to an empty one would show.
    record.title = "kept";
    const LiveSessions::Parsed before = record;
    // A blocking open of a pipe without a writer would never return.
    LiveSessions::readNew(fifo, record);
    EXPECT_EQ(record, before);
    EXPECT_TRUE(LiveSessions::recentEntries(fifo).empty());

    // A directory and a missing path must leave the record alone as well, without an exception.
    LiveSessions::readNew(folder.path(), record);
    LiveSessions::readNew(folder / "missing.jsonl", record);
    EXPECT_EQ(record, before);
}

TEST(TranscriptRead, LinesWithoutMarkersOrNotObjectsChangeNothing) {
    TestFolder folder;
    const fs::path transcript = folder / "s.jsonl";
    // In order: two empty lines, a JSON string cut off before its end, an array that contains a
    // marker, and a prompt that merely mentions a tool name. The valid title comes last to show
    // that none of them stops the reading.
    append(transcript,
           "\n\n"
           R"({"type":"custom-title","customTitle":"broken)"
           "\n"
           R"(["custom-title"])"
           "\n"
           R"({"type":"user","message":{"content":"say TaskCreate"}})"
           "\n"
           R"({"type":"custom-title","customTitle":"kept"})"
           "\n");
    LiveSessions::Parsed record;
    LiveSessions::readNew(transcript, record);
    EXPECT_EQ(record.title, "kept");
    EXPECT_TRUE(record.tasks.empty());
    // Lines that cannot be parsed are consumed like the others and are not tried again.
    EXPECT_EQ(record.offset, fs::file_size(transcript));
}

}  // namespace
}  // namespace transcriptReadTest
