/*
 * Checks the text that crosses process and disk borders: one-line commands, one-line JSON
 * messages, the cutter that turns chunks of input into lines, and the stored settings record.
 * Commands and messages go through both directions, value to text and back, so writer and reader
 * cannot drift apart unnoticed. The settings test works on the real settings path and has to start
 * with no record stored there.
 */
#include "VantorCore/NetTrail/NetTrailCommand.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailLines.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace netTrailProtocolTest {

namespace {

using Kind = NetTrailCommand::Kind;

TEST(NetTrailCommand, ParsesLinesAsTheCollectorReadsThem) {
    // A case with std::nullopt is a line the parser must refuse. Blanks at both ends go first,
    // among them U+00A0 and U+3000; then exactly one blank parts the keyword from the name. So
    // "expect  X" names " X", while "expect    " shrinks to "expect" and has no name left.
    struct Case {
        const char* line;
        std::optional<NetTrailCommand> command;
    } cases[] = {
        {"expect Example Networks, Inc.", NetTrailCommand::expecting("Example Networks, Inc.")},
        {"  selftest \r\n", NetTrailCommand::of(Kind::selfTest)},
        {"\u00A0restart-learning\u3000", NetTrailCommand::of(Kind::restartLearning)},
        {"reload", NetTrailCommand::of(Kind::reload)},
        {"expect", std::nullopt},
        {"expect    ", std::nullopt},  // only blanks after the keyword: trimmed away
        {"expect X", NetTrailCommand::expecting("X")},
        {"expect  X", NetTrailCommand::expecting(" X")},  // the second blank is the name's
        {"unexpect", std::nullopt},
        {"unexpect Y", NetTrailCommand::unexpecting("Y")},
        {"unexpect  Y Z", NetTrailCommand::unexpecting(" Y Z")},
        {"SELFTEST", std::nullopt},
        {"reload now", std::nullopt},
        {"restart learning", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(NetTrailCommand::parse(c.line), c.command) << '"' << c.line << '"';
}

TEST(NetTrailCommand, TextFormsParseBackToTheSameCommand) {
    // Names with a blank inside, such as "A B", must survive the round trip, because everything
    // after the first blank belongs to the name.
    for (const NetTrailCommand& c : {NetTrailCommand::expecting("A B"), NetTrailCommand::unexpecting("C"),
                                     NetTrailCommand::of(Kind::restartLearning), NetTrailCommand::of(Kind::selfTest),
                                     NetTrailCommand::of(Kind::reload)})
        EXPECT_EQ(NetTrailCommand::parse(c.line()), c) << c.line();
    EXPECT_EQ(NetTrailCommand::expecting("A").line(), "expect A");
    EXPECT_EQ(NetTrailCommand::of(Kind::restartLearning).line(), "restart-learning");
}

TEST(NetTrailMessage, LinesAreCompactSortedJsonThatParsesBack) {
    NetTrailMessage ready{NetTrailMessage::Kind::ready, {}, {}, {}};
    EXPECT_EQ(ready.line(), R"({"type":"ready"})");
    EXPECT_EQ(NetTrailMessage::parse(ready.line()), ready);

    NetTrailAlert alert{Clock::fromSecondsSince1970(1797418800), "claude-1-2", "claude", "EXAMPLE-NET", 64500,
                        std::nullopt};
    NetTrailMessage alerted{NetTrailMessage::Kind::alert, {}, alert, {}};
    // The keys come sorted at both levels, and the alert's missing last field leaves no key
    // behind, not even a null.
    EXPECT_EQ(alerted.line(), R"({"alert":{"agent":"claude","asn":64500,"date":"2026-12-16T11:00:00Z",)"
                              R"("owner":"EXAMPLE-NET","session":"claude-1-2"},"type":"alert"})");
    EXPECT_EQ(NetTrailMessage::parse(alerted.line()), alerted);

    NetTrailHealth health;
    health.updated = Clock::fromSecondsSince1970(1797418800);
    NetTrailMessage healthy{NetTrailMessage::Kind::health, health, {}, {}};
    std::string line = healthy.line();
    // Only the two ends are compared as text, so a new health field does not break this test; the
    // round trip below covers the content.
    EXPECT_TRUE(line.starts_with(R"({"health":{)")) << line;
    EXPECT_TRUE(line.ends_with(R"(},"type":"health"})")) << line;
    EXPECT_EQ(NetTrailMessage::parse(line), healthy);
}

TEST(NetTrailMessage, ForeignLinesGiveNoMessage) {
    // In order: an unknown type, no type at all, no JSON, a payload that is a number instead of an
    // object, and an empty line.
    for (const char* line : {R"({"type":"hello"})", R"({"health":{}})", "plain text", R"({"type":"alert","alert":3})",
                             ""})
        EXPECT_FALSE(NetTrailMessage::parse(line)) << line;
    // An unknown key is skipped and a null counts as absent, so neither spoils an otherwise good
    // message.
    std::optional<NetTrailMessage> extra = NetTrailMessage::parse(R"({"type":"ready","more":1,"owners":null})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->type, NetTrailMessage::Kind::ready);
    EXPECT_FALSE(extra->owners);
}

TEST(NetTrailLines, CutsLinesAcrossReadsAndDropsTooLongOnes) {
    std::vector<std::string> got;
    NetTrailLines lines(8);
    auto take = [&](std::string_view l) { got.emplace_back(l); };
    lines.feed("one\ntw", take);
    EXPECT_EQ(got, std::vector<std::string>{"one"});
    // The "tw" left over from the feed before is joined with "o" to give "two".
    lines.feed("o\n", take);
    lines.feed("123456789", take);  // past the limit: dropped to its line feed
    lines.feed("abc\nlast\npartial", take);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "last"}));
    lines.feed("1\n", take);  // "partial1": a line that reaches the limit is kept
    // Nine characters exceed the limit of 8 even when their line feed comes in the same chunk; "x"
    // after it is delivered again.
    lines.feed("123456789\nx\n", take);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "last", "partial1", "x"}));
}

TEST(NetTrailSettings, LoadsTheStoredRecordOrTheDefault) {
    EXPECT_EQ(NetTrailSettings::load(), NetTrailSettings{});

    NetTrailSettings on{true, false, Clock::fromSecondsSince1970(1797418800)};
    on.save();
    EXPECT_EQ(NetTrailSettings::load(), on);
    std::ifstream file(NetTrailSettings::url());
    std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text, R"({"enabled":true,"enabledAt":"2026-12-16T11:00:00Z","notifyMac":false})");

    struct Case {
        const char* text;
        NetTrailSettings loaded;
    } cases[] = {
        {R"({"enabled":true})", NetTrailSettings{}},  // notifyMac is required
        {R"({"enabled":true,"notifyMac":false})", NetTrailSettings{true, false, std::nullopt}},
        {"not json", NetTrailSettings{}},
    };
    // Each case replaces the whole file, so nothing of the record before it can show through.
    for (const Case& c : cases) {
        std::ofstream(NetTrailSettings::url(), std::ios::trunc) << c.text;
        EXPECT_EQ(NetTrailSettings::load(), c.loaded) << c.text;
    }
}

}  // namespace

}  // namespace netTrailProtocolTest
