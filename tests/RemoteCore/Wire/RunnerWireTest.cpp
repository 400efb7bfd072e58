/*
 * Pins down the text forms that runner messages take on the wire: stream identifiers, job
 * identifiers and the JSON records for jobs and offers. Stream identifiers are built by id and
 * taken apart by parse, which have to agree for every kind. Records go through RemotePayload,
 * where message encodes and payload decodes, and the tests check exact output, round trips and
 * refusals. Decoding gives an empty optional on bad input, so a refusal shows as a false result.
 */
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RunnerRecords.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace runnerWireTest {
namespace {

// Puts raw text into an otherwise bare message, so the decoder can be tried on input that encoding
// a record would not produce, such as missing fields or wrong types.
template <class T> std::optional<T> decoded(const std::string& op, const std::string& data) {
    Term::TermMessage m = RemotePayload::bare(op);
    m.data = data;
    return RemotePayload::payload<T>(m, nullptr);
}

TEST(RunnerStream, ParsesEveryIdentifierItMakesByItsLastColon) {
    using RunnerStream::Kind;
    // Jobs with colons of their own are the hard cases. "job:a:b:out" has to split into "a:b" and
    // out, which works only if the kind is taken from after the last colon.
    for (const std::string& job : std::vector<std::string>{"A1", "0F8C-22", "a:b", "x::y", std::string(64, 'Z')}) {
        for (Kind kind : {Kind::input, Kind::out, Kind::err, Kind::art}) {
            std::string id = RunnerStream::id(job, kind);
            auto parsed = RunnerStream::parse(id);
            ASSERT_TRUE(parsed) << id;
            EXPECT_EQ(parsed->first, job);
            EXPECT_EQ(parsed->second, kind);
        }
    }
    EXPECT_EQ(RunnerStream::id("J", Kind::input), "job:J:in");
    // The longest job identifier that passes its check still makes a short ASCII stream id.
    EXPECT_EQ(RunnerStream::id(std::string(64, 'a'), Kind::out).size(), 72u);
}

TEST(RunnerStream, RefusesIdentifiersThatAreNotStreams) {
    // Each text breaks one rule of the form prefix, job, colon, kind. In "job:abc:in:x" the last
    // part is "x", which is not a kind, so the whole text is refused even though "in" stands
    // before it.
    for (std::string_view text : {
             "job::in",           // empty job part
             "job:abc",           // no colon after the prefix
             "job:abc:input",     // the case name, not the raw word
             "job:abc:",          // nothing after the colon
             "job:abc:in:x",      // only the last colon counts, an earlier one is not tried
             "jobs:abc:in",       // another prefix
             "JOB:abc:in",
             "",
         }) {
        EXPECT_FALSE(RunnerStream::parse(text)) << text;
    }
}

TEST(RunnerStream, CountsItsLengthInCharactersNotBytes) {
    // 4 characters of prefix, 92 of job and 4 of ":out" make exactly 100, the longest accepted
    // length. One more character is refused by isStreamID and by parse alike.
    std::string ascii100 = "job:" + std::string(92, 'a') + ":out";
    ASSERT_EQ(ascii100.size(), 100u);
    EXPECT_TRUE(RunnerStream::isStreamID(ascii100));
    EXPECT_TRUE(RunnerStream::parse(ascii100));
    EXPECT_FALSE(RunnerStream::isStreamID(ascii100 + "t"));
    EXPECT_FALSE(RunnerStream::parse("job:" + std::string(93, 'a') + ":out"));

    // 96 accented letters: 100 characters in 196 bytes pass; one more does not.
    std::string accented = "job:";
    // Each pass adds one two-byte UTF-8 character, so the text has 4 + 96 = 100 characters but 4 +
    // 192 = 196 bytes. A limit counted in bytes would refuse it.
    for (int i = 0; i < 96; ++i) accented += "\xC3\xA9";
    EXPECT_TRUE(RunnerStream::isStreamID(accented));
    EXPECT_FALSE(RunnerStream::isStreamID(accented + "\xC3\xA9"));
    EXPECT_FALSE(RunnerStream::isStreamID("jo"));
}

TEST(RunnerJobID, TakesOnlyAsciiLettersDigitsAndHyphens) {
    // 64 characters is the upper bound and 65 is refused. Nothing is asked about the layout, so a
    // lone hyphen passes. The non-ASCII rows guard against a check by locale or Unicode class,
    // which could take an accented letter or a foreign digit.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"", false},
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", true},
        {std::string(64, '7'), true},
        {std::string(65, '7'), false},
        {"a_b", false},
        {"a.b", false},
        {"a b", false},
        {"caf\xC3\xA9", false},
        {"a\r\nb", false},
        {"\xD9\xA3", false},  // an Arabic-Indic digit
        {"-", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isRunnerJobID(c.text), c.ok) << c.text;
}

TEST(RunnerRecords, LeavesOutAbsentFieldsAndTheZeroCeiling) {
    // An absent optional leaves its key out of the JSON altogether and is not written as null. The
    // comparison is on exact text, so the key order is fixed as well.
    RunnerJobRef ref{"J-1", std::nullopt, std::nullopt};
    EXPECT_EQ(RemotePayload::message(RemoteOp::jobLease, ref).data, R"({"id":"J-1"})");
    RunnerJobRef resumed{"J-1", std::nullopt, 12.5};
    EXPECT_EQ(RemotePayload::message(RemoteOp::jobLease, resumed).data, R"({"id":"J-1","pausedSeconds":12.5})");

    // A ceiling of 0 turns into an absent field, so the key is missing from the JSON, while 8192
    // is kept as given.
    RunnerOfferReply none = RunnerOfferReply::make(true, "free", {"simulator"}, "Studio", "1.0", 0);
    EXPECT_FALSE(none.guestCeilingMB);
    EXPECT_EQ(RemotePayload::message(RemoteOp::runnerOffer, none).data,
              R"({"free":true,"reason":"free","capabilities":["simulator"],"name":"Studio","version":"1.0"})");
    EXPECT_EQ(RunnerOfferReply::make(true, "free", {}, "S", "1", 8192).guestCeilingMB, 8192);

    // made takes just the identifier, outcome and reason. The zero byte counts and empty lists are
    // still written, because they are not optional: the strict decoder needs these keys.
    RunnerJobExit exit = RunnerJobExit::made("J", RunnerOutcome::lost, "this Mac no longer has the job");
    EXPECT_EQ(RemotePayload::message(RemoteOp::jobExit, exit).data,
              R"({"id":"J","outcome":"lost","outBytes":0,"errBytes":0,"changed":[],"artifacts":[],)"
              R"("reason":"this Mac no longer has the job"})");
}

TEST(RunnerRecords, RoundTripThroughTheMessageData) {
    RunnerJobStart start;
    start.id = "J";
    start.label = "make";
    start.command = "cd 'a b' && make";
    start.limitSeconds = 600;
    start.artifacts = {"out"};
    start.repoKey = "k";
    // The modes are octal POSIX file modes: 0100644 is a regular file and 0120777 a symbolic link,
    // which is what isLink tells apart.
    start.manifest = {{"src/a.c", 262145, 0100644, std::string(64, 'a')}, {"l", 3, 0120777, std::string(64, 'b')}};
    start.paces = true;
    EXPECT_EQ(RemotePayload::payload<RunnerJobStart>(RemotePayload::message(RemoteOp::jobStart, start)), start);
    EXPECT_FALSE(start.manifest[0].isLink());
    EXPECT_TRUE(start.manifest[1].isLink());

    RunnerJobFile file{"J", "job:J:art", "out/x", 0, 0100755, std::nullopt, std::string(64, 'c')};
    EXPECT_EQ(RemotePayload::payload<RunnerJobFile>(RemotePayload::message(RemoteOp::jobFile, file)), file);

    RunnerJobExit exit;
    exit.id = "J";
    exit.status = -1;
    exit.outcome = RunnerOutcome::timedOut;
    // 2 to the power of 40 does not fit in 32 bits, so this value would come back changed if the
    // count were narrowed anywhere on the way.
    exit.outBytes = 1LL << 40;
    exit.skipped = std::vector<std::string>{"big"};
    exit.pauses = 2;
    exit.pausedSeconds = 3.25;
    exit.memoryCeilingMB = 4096;
    EXPECT_EQ(RemotePayload::payload<RunnerJobExit>(RemotePayload::message(RemoteOp::jobExit, exit)), exit);
}

TEST(RunnerRecords, DecodeStrictly) {
    const std::string exitTail = R"(,"outBytes":0,"errBytes":0,"changed":[],"artifacts":[]})";
    for (std::string_view word : {"done", "failed", "timedOut", "owner", "stopped", "lost", "refused"}) {
        auto exit = decoded<RunnerJobExit>("job.exit", R"({"id":"J","outcome":")" + std::string(word) + "\"" + exitTail);
        ASSERT_TRUE(exit) << word;
        EXPECT_EQ(rawValue(exit->outcome), word);
    }
    // Outcome words are matched exactly, including case. "timedout" differs from "timedOut" by one
    // letter and fails the whole record; it does not fall back to some default outcome.
    for (std::string_view word : {"Done", "timedout", "timed_out", "", "cancelled"}) {
        EXPECT_FALSE(decoded<RunnerJobExit>("job.exit", R"({"id":"J","outcome":")" + std::string(word) + "\"" + exitTail))
            << word;
    }

    // The object is left open on purpose: each case adds its own ending. The first adds an empty
    // manifest and an unknown key, and it decodes with paces false, so paces may be missing and
    // extra keys are passed over.
    const std::string startHead = R"({"id":"J","label":"l","command":"c","limitSeconds":0,"artifacts":[],"repoKey":"k")";
    auto withoutPaces = decoded<RunnerJobStart>("job.start", startHead + R"(,"manifest":[],"extra":1})");
    ASSERT_TRUE(withoutPaces);
    EXPECT_FALSE(withoutPaces->paces);
    // Every row has one defect, so its refusal points to one rule. Mode 65536 is one more than 16
    // bits can hold, while 33188 in the row above it is 0100644 written in decimal.
    struct Case {
        const char* why;
        std::string data;
    } refused[] = {
        {"no manifest", startHead + "}"},
        {"manifest not a list", startHead + R"(,"manifest":{}})"},
        {"size as text", startHead + R"(,"manifest":[{"path":"a","size":"1","mode":33188,"sha256":"x"}]})"},
        {"mode beyond 16 bits", startHead + R"(,"manifest":[{"path":"a","size":1,"mode":65536,"sha256":"x"}]})"},
        {"limit with a fraction", R"({"id":"J","label":"l","command":"c","limitSeconds":1.5,"artifacts":[],)"
                                  R"("repoKey":"k","manifest":[]})"},
        {"not JSON", "job"},
    };
    for (const Case& c : refused) EXPECT_FALSE(decoded<RunnerJobStart>("job.start", c.data)) << c.why;

    EXPECT_FALSE(decoded<RunnerJobAttach>("job.attach", R"({"id":"J","outOffset":1})"));
    EXPECT_FALSE(decoded<RunnerJobNeed>("job.need", R"({"id":"J"})"));
    EXPECT_FALSE(RemotePayload::payload<RunnerJobNeed>(RemotePayload::bare("job.need"), nullptr));
}

}  // namespace
}  // namespace runnerWireTest
