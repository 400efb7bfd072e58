// The tool server's wire: the handshake, the methods, what gets no answer, the framing of
// replies, and the tool catalogue; in-process through respond() and from outside through
// the built `tavvan mcp`.

#include "Platform/Files.hpp"
#include "tavvan/FedTavvan.hpp"
#include "tavvan/MCPCatalogue.hpp"
#include "tavvan/MCPServer.hpp"
#include "tavvan/MCPWire.hpp"
#include "tavvan/ToolStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

namespace mCPServerTest {
namespace {

using nlohmann::json;

// A missing fixture does not throw here. Its name becomes the returned text, so a comparison with
// it fails and shows which file was wanted.
std::string fixture(const std::string& name) {
    return Files::read(std::filesystem::path(TAVRIN_FIXTURES) / "tavvan" / name).value_or("fixture missing: " + name);
}

// The id is passed as JSON, so a test can send a text, a number or null. The params member is
// always present, as {} by default; lines without it, or without an id, are written out by hand in
// the tests.
json request(const json& id, const std::string& method, const json& params = json::object()) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

// A new fixture object is made for each test, so each TEST_F starts with its own server, while
// requests within one test go to the same one.
class MCPServerTest : public ::testing::Test {
protected:
    json answer(const json& message) {
        std::optional<json> reply = server.respond(message.dump());
        // ASSERT cannot be used in a function that returns a value. A missing reply is therefore
        // recorded as a failure and handed on as null, and the caller's own checks then fail
        // instead of reading an empty optional.
        EXPECT_TRUE(reply.has_value()) << message.dump();
        return reply.value_or(json());
    }

    MCPServer server;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

// ---- handshake

TEST_F(MCPServerTest, HandshakeAnswersAListedVersionBackAndTheNewestOtherwise) {
    struct Case {
        json params;
        std::string version;
    };
    // The first four are versions the server lists and come back as sent. The rest get the newest:
    // an unlisted later or earlier date, an empty text, a number, a trailing space and an absent
    // member. The match is on the exact text, with no trimming or conversion.
    const std::vector<Case> cases = {
        {{{"protocolVersion", "2025-06-18"}}, "2025-06-18"},
        {{{"protocolVersion", "2025-03-26"}}, "2025-03-26"},
        {{{"protocolVersion", "2024-11-05"}}, "2024-11-05"},
        {{{"protocolVersion", "2025-11-25"}}, "2025-11-25"},
        {{{"protocolVersion", "2030-01-01"}}, "2025-11-25"},
        {{{"protocolVersion", "2024-10-07"}}, "2025-11-25"},
        {{{"protocolVersion", ""}}, "2025-11-25"},
        {{{"protocolVersion", 20250618}}, "2025-11-25"},
        {{{"protocolVersion", "2025-06-18 "}}, "2025-11-25"},
        {json::object(), "2025-11-25"},
    };
    for (const Case& c : cases) {
        json reply = answer(request(1, "initialize", c.params));
        EXPECT_EQ(reply["result"]["protocolVersion"], c.version) << c.params.dump();
    }
    // Without params, or with params that are not an object.
    for (const char* line : {R"({"jsonrpc":"2.0","id":1,"method":"initialize"})",
                                    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":["2025-06-18"]})"}) {
        // These lines go to the server directly because request() cannot leave out params.
        std::optional<json> reply = server.respond(line);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["result"]["protocolVersion"], "2025-11-25") << line;
    }
}

TEST_F(MCPServerTest, HandshakeNamesTheServerItsToolCapabilityAndTheInstructions) {
    json result = answer(request(1, "initialize", {{"protocolVersion", "2025-06-18"}}))["result"];
    // The four members are protocolVersion, capabilities, serverInfo and instructions; the count
    // makes an added one fail.
    EXPECT_EQ(result.size(), 4U) << result.dump();
    EXPECT_EQ(result["capabilities"], json::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(result["serverInfo"],
              (json{{"name", "tavrin-vantor"}, {"title", "Tavrin Kelvane"}, {"version", TAVVAN_VERSION}}));

    const std::string instructions = result["instructions"];
    EXPECT_EQ(instructions, fixture("mcp-instructions.txt"));
    std::vector<std::string> rows = lines(instructions);
    // One opening row and ten rows that each start with a dash. The loop below starts at 1 to pass
    // over the opening row.
    EXPECT_EQ(rows.size(), 11U);
    // The text must end without a line feed, which the comparison of rows would not notice because
    // getline drops it.
    EXPECT_NE(instructions.back(), '\n');
    for (std::size_t index = 1; index < rows.size(); ++index) EXPECT_EQ(rows[index].rfind("- ", 0), 0U) << index;

    // No state is kept from the handshake: asked again, the answer is the same, and the
    // other methods work without it.
    EXPECT_EQ(answer(request(2, "initialize", {{"protocolVersion", "2025-06-18"}}))["result"], result);
    // A new server that never saw an initialize request must still answer tools/list.
    EXPECT_TRUE(MCPServer().respond(request(3, "tools/list").dump()).has_value());
}

// ---- methods and ids

TEST_F(MCPServerTest, PingAnswersAnEmptyObjectAndEveryKindOfIdIsEchoedUnchanged) {
    // A null id is in the list on purpose: a request whose id is present but null is answered,
    // while one with no id at all is a notification and gets nothing.
    for (const json& id : {json("a"), json(7), json(nullptr), json(-1), json(2.5), json("")}) {
        json reply = answer(request(id, "ping"));
        EXPECT_EQ(reply, (json{{"jsonrpc", "2.0"}, {"id", id}, {"result", json::object()}})) << id.dump();
    }
    // The jsonrpc member of a request is not looked at.
    EXPECT_EQ(server.respond(R"({"id":5,"method":"ping"})").value_or(json())["result"], json::object());
}

TEST_F(MCPServerTest, UnknownMethodsGetTheOneErrorWithTheirIdAndName) {
    struct Case {
        std::string line;
        json id;
        std::string message;
    };
    // Method names are matched with their case, so Ping and tools/List are unknown. A method that
    // is a number or is absent counts as the empty name, and the message then ends after its
    // space. Each line has an id, even if null, so each one is answered.
    const std::vector<Case> cases = {
        {R"({"jsonrpc":"2.0","id":"a","method":"resources/list"})", "a", "Method not found: resources/list"},
        {R"({"jsonrpc":"2.0","id":3,"method":"Ping"})", 3, "Method not found: Ping"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/List"})", 4, "Method not found: tools/List"},
        {R"({"jsonrpc":"2.0","id":null,"method":42})", nullptr, "Method not found: "},
        {R"({"jsonrpc":"2.0","id":6})", 6, "Method not found: "},
        {R"({"jsonrpc":"2.0","id":7,"method":"shutdown"})", 7, "Method not found: shutdown"},
    };
    for (const Case& c : cases) {
        std::optional<json> reply = server.respond(c.line);
        ASSERT_TRUE(reply) << c.line;
        // The whole reply is compared, so a result member next to the error would fail. -32601 is
        // the JSON-RPC code for a method that does not exist.
        EXPECT_EQ(*reply, (json{{"jsonrpc", "2.0"}, {"id", c.id}, {"error", {{"code", -32601}, {"message", c.message}}}}))
            << c.line;
    }
}

TEST_F(MCPServerTest, NotificationsAndLinesThatAreNotObjectsGetNoAnswer) {
    // Three groups: lines that do not parse, JSON that is not an object (a batch in an array
    // included), and objects without an id, whatever their method. The last line starts with a
    // complete ping, but the text after it spoils the whole line.
    const std::vector<std::string> silent = {
        "",
        "   ",
        "{",
        "not json",
        "null",
        "42",
        R"("tools/list")",
        R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"kill_ai_process","arguments":{"pid":1}}})",
        R"({"jsonrpc":"2.0","method":"initialize","params":{}})",
        R"({"jsonrpc":"2.0","id":1,"method":"ping"} trailing)",
    };
    for (const std::string& line : silent) EXPECT_FALSE(server.respond(line).has_value()) << line;
    // The server goes on answering afterwards.
    EXPECT_EQ(answer(request(9, "ping"))["id"], 9);
}

TEST_F(MCPServerTest, ToolCallsAnswerOneTextItemAndUnknownToolsAreErrorsInsideTheResult) {
    // An unknown tool is reported as a normal result with isError set, unlike an unknown method,
    // which gets a JSON-RPC error. A client therefore finds the text where any tool's output would
    // be.
    json result = answer(request(1, "tools/call", {{"name", "nope"}, {"arguments", json::object()}}))["result"];
    EXPECT_EQ(result, json::parse(R"({"content":[{"type":"text","text":"Unknown tool nope"}],"isError":true})"));

    // A name that is not a text is the empty name; params that are not an object are none.
    result = answer(request(2, "tools/call", {{"name", 5}}))["result"];
    // The text ends in a space because the empty name follows it.
    EXPECT_EQ(result["content"][0]["text"], "Unknown tool ");
    std::optional<json> reply = server.respond(R"({"id":3,"method":"tools/call","params":"system_status"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["result"]["content"][0]["text"], "Unknown tool ");
    EXPECT_EQ((*reply)["result"]["isError"], true);
}

// ---- framing

TEST(MCPWire, RepliesAreOneCompactLineWithSlashesAsTheyAre) {
    json message = {{"jsonrpc", "2.0"}, {"id", "/Applications"}, {"result", {{"path", "/Applications/Xcode.app"}}}};
    const std::string line = MCPWire::line(message);
    // Members come out in alphabetical order, since the JSON type keeps its keys sorted, and not
    // in the order they were put in above.
    EXPECT_EQ(line, R"({"id":"/Applications","jsonrpc":"2.0","result":{"path":"/Applications/Xcode.app"}})"
                    "\n");
    // JSON also allows a slash to be written with a backslash before it; finding none shows that
    // paths stay readable.
    EXPECT_EQ(line.find('\\'), std::string::npos);
}

TEST(MCPWire, TextThatIsNotUtf8StillMakesAReply) {
    // Process names on Linux are plain bytes.
    json message = {{"id", 1}, {"result", {{"text", std::string("cc1plus\xff\xfe-x")}}}};
    // A plain dump() throws on bytes that are not UTF-8, which would cost the client its reply.
    const std::string line = MCPWire::line(message);
    ASSERT_EQ(line.back(), '\n');
    json back = json::parse(line.substr(0, line.size() - 1));
    // Each of the two bad bytes becomes its own U+FFFD, the three bytes EF BF BD, and the text
    // around them is kept.
    EXPECT_EQ(back["result"]["text"], "cc1plus\xEF\xBF\xBD\xEF\xBF\xBD-x");
}

// Lines are written as the JSON layer dumps them, byte for byte, whatever the text holds:
// every control character, quotes, backslashes, UTF-8 of each length, and bytes that are
// not UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut sequences) in values and keys.
TEST(MCPWire, LinesAreTheJsonLayersOwnDump) {
    // The text with a NUL in it is given its length of 6; without it the string would end at the
    // NUL after three characters.
    std::vector<std::string> texts = {"", "plain", "a\"b\\c/d", std::string("nul\0in", 6), "\x7f",
                                      "\xC3\xA4 \xE2\x80\xA6 \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
                                      "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF0\x80\x80\xAF",
                                      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x80", "x\xE2", "\x80", "\xFF\xFE"};
    // Adds the 32 control characters from 0 to 31, each between angle brackets, so an escape is
    // also checked with plain text on both sides of it.
    for (int c = 0; c < 0x20; ++c) texts.push_back("<" + std::string(1, static_cast<char>(c)) + ">");
    for (const std::string& text : texts) {
        // The same text serves as a value and as a key, because keys have to be escaped in the
        // same way. The numbers, true and null beside it check the other kinds of value.
        json message = {{"id", 3}, {"result", {{"content", json::array({{{"type", "text"}, {"text", text}}})},
                                               {text, {1.5, -0.0, true, nullptr, text}}}}};
        // An indent of -1 asks for the compact form, false leaves UTF-8 unescaped, and replace
        // puts U+FFFD for bad bytes instead of throwing.
        const std::string expected =
            message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        EXPECT_EQ(MCPWire::line(message), expected) << json(text.size()) << " bytes: " << expected;
        // Passing the id's own raw text must change nothing when it matches what the parser would
        // write.
        EXPECT_EQ(MCPWire::line(message, std::optional<std::string_view>("3")), expected);
    }
}

// Everything the server writes for `input`, read back from a pipe.
std::string served(const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    std::istringstream in(input);
    // The server writes all its replies before anything is read, in the same thread. They must
    // therefore fit into the pipe's buffer, or the write would wait forever; keep the inputs of
    // these tests to small replies.
    MCPServer().run(in, fds[1]);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    // read() returns 0 only when no write end is open, which is why fds[1] is closed before this
    // loop. One read may return only part of the output, so the pieces are joined.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    return out;
}

TEST(MCPServerLoop, AnswersInOrderOneLinePerReplyAndEndsWithItsInput) {
    // The first line ends in CR LF and the last has no line end at all; both are answered. The
    // array and the blank line are passed over without a reply and without ending the loop.
    EXPECT_EQ(served("{\"id\":1,\"method\":\"ping\"}\r\n"
                     "[1]\n"
                     "\n"
                     "{\"id\":2,\"method\":\"x/y\"}\n"
                     "{\"id\":3,\"method\":\"ping\"}"),
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
              "{\"error\":{\"code\":-32601,\"message\":\"Method not found: x/y\"},\"id\":2,\"jsonrpc\":\"2.0\"}\n"
              "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(MCPServerLoop, EchoesEveryIdExactlyAsItWasWritten) {
    // Numbers the JSON layer would write another way, and texts with escapes of their own.
    const std::vector<std::string> ids = {
        "1e30", "1E+30", "-1", "-0", "0", "2.50", "1.0", "-0.0", "0.1", "1e-7",
        "123456789012345678901234567890", "-9223372036854775809", "18446744073709551616", "9007199254740993",
        R"("a")", R"("a\/b")", R"("\u00e9")", R"("")", "null",
    };
    // Parsed and dumped again, 2.50 would come back as 2.5. 18446744073709551616 is one more than
    // 64 unsigned bits hold, so it would turn into a floating-point number. A client that compares
    // ids as text would not recognise either one.
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        // The second request has spaces around its id and another id inside params, which must not
        // be taken for its own. It also takes the error path, so both kinds of reply are checked.
        EXPECT_EQ(served("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"ping\"}\n" +
                         "{ \"id\" : " + id + " , \"method\":\"x/y\",\"params\":{\"id\":[1]}}\n"),
                  "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                  "{\"error\":{\"code\":-32601,\"message\":\"Method not found: x/y\"},\"id\":" + id +
                      ",\"jsonrpc\":\"2.0\"}\n");
    }
}

// `levels` objects one inside the other around 1, as a hostile client nests them.
std::string nested(int levels) {
    // nested(2) gives {"a":{"a":1}}. The text is joined by hand, so no JSON value of that depth
    // has to be built in the test itself.
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    return text + "1" + std::string(static_cast<std::size_t>(levels), '}');
}

// ID is a placeholder for withId() to fill in. The search minds case, so neither the "id" key nor
// the word "Invalid" is hit.
const std::string tooDeep =
    R"({"error":{"code":-32600,"message":"Invalid Request: nested deeper than 64 levels"},"id":ID,"jsonrpc":"2.0"})"
    "\n";

// The text is taken by value, so tooDeep itself stays as it is. The id must be given as JSON, with
// its quotes if it is a text: "\"b\"" for b.
std::string withId(std::string text, const std::string& id) { return text.replace(text.find("ID"), 2, id); }

// The request object is itself one level. nested(63) in params therefore makes 64 and is answered,
// while nested(64) makes 65 and is refused. An id that is too deep is answered as null. So is a
// line that has no id, although a shallower one like it would be a notification and get nothing.
TEST(MCPServerLoop, ARequestNestedTooDeepIsAnsweredAsInvalidAndTheServerGoesOn) {
    // 100,000 levels in params or in the id once overflowed the stack when they were copied.
    EXPECT_EQ(served("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":" + nested(100000) + "}\n" +
                     "{\"jsonrpc\":\"2.0\",\"id\":\"b\",\"method\":\"ping\",\"params\":" + nested(64) + "}\n" +
                     "{\"jsonrpc\":\"2.0\",\"id\":" + nested(100000) + ",\"method\":\"ping\"}\n" +
                     "{\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"params\":" + nested(65) + "}\n" +
                     "{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"ping\",\"params\":" + nested(63) + "}\n"),
              withId(tooDeep, "1") + withId(tooDeep, "\"b\"") + withId(tooDeep, "null") + withId(tooDeep, "null") +
                  "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(MCPServerLoop, ALineOverItsCapIsAnsweredAsInvalidAndSkippedWhole) {
    // A ping padded to exactly the cap is read. A longer line is not, and what follows
    // the cap on it is not taken for a request of its own.
    const std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"p":")";
    // Three characters are left for the closing quote and two braces, so the line comes to exactly
    // the cap. If head changes, the padding adjusts itself.
    const std::string atCap = head + std::string(MCPWire::maxLineBytes - head.size() - 3, ' ') + "\"}}";
    ASSERT_EQ(atCap.size(), MCPWire::maxLineBytes);
    // The spaces fill the cap exactly and a complete ping follows them. A reader that went on from
    // the cap as if at a new line would answer with id 5.
    const std::string overCap = std::string(MCPWire::maxLineBytes, ' ') + R"({"id":5,"method":"ping"})";
    // The long line's id was never read, so its error carries null. The reply to id 2 shows that
    // reading resumes at the next line.
    EXPECT_EQ(served(atCap + "\n" + overCap + "\n" + "{\"id\":2,\"method\":\"ping\"}\n"),
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
              "{\"error\":{\"code\":-32600,\"message\":\"Invalid Request: line longer than 16777216 bytes\"},"
              "\"id\":null,\"jsonrpc\":\"2.0\"}\n"
              "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(MCPWire, NextLineKeepsNoLineLongerThanItsCap) {
    // Read with a cap of 4: "abcd" just fits and "abcde" does not. The text after it shows that
    // the long line is skipped up to its line feed, and that a last line without one still counts.
    std::istringstream in("ab\n\nabcd\nabcde\r\nxyz");
    struct Step {
        MCPWire::LineRead read;
        std::string line;
    };
    const std::vector<Step> steps = {
        {MCPWire::LineRead::line, "ab"},      {MCPWire::LineRead::line, ""},
        {MCPWire::LineRead::line, "abcd"},    {MCPWire::LineRead::tooLong, ""},
        {MCPWire::LineRead::line, "xyz"},     {MCPWire::LineRead::end, ""},
        {MCPWire::LineRead::end, ""},
    };
    // Starts with old content, and it is reused for each step: the call has to clear it even when
    // it reports a line that is too long or the end of input.
    std::string line = "left over";
    for (const Step& step : steps) {
        // The end is asked for twice, because it has to be reported again on a further call.
        EXPECT_EQ(MCPWire::nextLine(*in.rdbuf(), line, 4), step.read) << step.line;
        EXPECT_EQ(line, step.line);
    }
}

TEST(MCPWire, TheRawIdIsTheLastMemberOfThatNameAsWritten) {
    struct Case {
        std::string text;
        std::optional<std::string> raw;
    };
    const std::vector<Case> cases = {
        {R"({"id":1e30})", "1e30"},
        {"\xEF\xBB\xBF { \"method\" : \"a\\\"id\" ,\"id\" :\t-0.50 }", "-0.50"},
        {R"({"id":1,"id":"two"})", R"("two")"},
        {R"({"\u0069d":7})", "7"},
        {R"({"params":{"id":1},"id":true})", "true"},
        {R"({"params":{"id":1}})", std::nullopt},
        {R"({"id":[1, 2]})", std::nullopt},  // not an id a client sends: written as the parser read it
        {R"({"id":{"a":"}"}})", std::nullopt},
        {R"({"id":1,"id":[1]})", std::nullopt},
        {"{}", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"id":1)", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> raw = MCPWire::rawMember(c.text, "id");
        // The result is a view, so it is copied into a string to give both sides the same type; no
        // value stays distinct from an empty one.
        EXPECT_EQ(raw ? std::optional<std::string>(std::string(*raw)) : std::nullopt, c.raw) << c.text;
    }
    // An id of another kind keeps the compact form the parser gives it.
    const json message = {{"id", json::array({1, 2})}, {"result", json::object()}};
    // Without raw text, line() writes the id held in the message.
    EXPECT_EQ(MCPWire::line(message, std::nullopt), "{\"id\":[1,2],\"result\":{}}\n");
}

// ---- catalogue

TEST(MCPCatalogue, EveryToolIsAsAgentsAreToldInCatalogueOrder) {
    // The fixture is the full text agents see. A changed description, schema or order in the
    // catalogue fails here until the fixture is changed with it.
    const json expected = json::parse(fixture("mcp-catalogue.json"));
    const auto& tools = MCPCatalogue::allTools();
    // The sizes must match before the loop, which uses the index of one list to read from the
    // other.
    ASSERT_EQ(tools.size(), expected.size());
    for (std::size_t index = 0; index < tools.size(); ++index)
        EXPECT_EQ(MCPCatalogue::toolObject(tools[index]), expected[index]) << tools[index].name;
}

TEST(MCPCatalogue, ToolsListGivesTheBuiltToolsInCatalogueOrderTheSameEachTime) {
    MCPServer server;
    // Order matters as well as content: the names are compared as a list, so a new tool has to be
    // added here at its place in the catalogue.
    const std::vector<std::string> built = {"system_status",     "list_processes",  "wait_for_capacity",
                                            "queue_status",      "kill_ai_process", "suggest_quit_apps",
                                            "suggestion_result", "disk_report",     "cleanup_preview",
                                            "suggest_cleanup",   "move_preview",    "suggest_move",
                                            "move_result",       "cleanup_result",  "disk_volumes",
                                            "disk_usage",        "uninstall_preview", "suggest_uninstall",
                                            "uninstall_result",  "network_trail",   "action_history"};
    // The two requests have different ids, so only their tool lists can be compared and not the
    // whole replies.
    std::optional<json> first = server.respond(request(1, "tools/list").dump());
    std::optional<json> second = server.respond(request(2, "tools/list").dump());
    ASSERT_TRUE(first && second);
    const json& listed = (*first)["result"]["tools"];
    // tools is the only member, so a client is not told of a further page to ask for.
    EXPECT_EQ((*first)["result"].size(), 1U);
    std::vector<std::string> names;
    for (const json& tool : listed) names.push_back(tool["name"]);
    EXPECT_EQ(names, built);
    EXPECT_EQ(listed, (*second)["result"]["tools"]);
    for (const json& tool : listed) {
        // Entries are looked up by name and not by position, so this does not depend on the two
        // lists lining up.
        for (const auto& entry : MCPCatalogue::allTools())
            if (entry.name == tool["name"]) {
                EXPECT_EQ(tool, MCPCatalogue::toolObject(entry));
            }
    }
}

TEST(MCPCatalogue, EveryInputSchemaIsAValidObjectSchema) {
    const std::set<std::string> types = {"string", "integer", "boolean", "array"};
    // The only keywords a property may use. One that is not in this set fails below, so a schema
    // that needs a new keyword has to extend the set first.
    const std::set<std::string> keywords = {"type", "description", "enum", "minimum", "maximum", "items"};
    for (const auto& tool : MCPCatalogue::allTools()) {
        SCOPED_TRACE(tool.name);
        const json object = MCPCatalogue::toolObject(tool);
        const json& schema = object["inputSchema"];
        ASSERT_TRUE(schema.is_object());
        EXPECT_EQ(schema["type"], "object");
        ASSERT_TRUE(schema.contains("properties") && schema["properties"].is_object());
        for (const auto& [key, _] : schema.items()) EXPECT_TRUE(key == "type" || key == "properties" || key == "required") << key;
        if (schema.contains("required")) {
            ASSERT_TRUE(schema["required"].is_array());
            // A tool that requires nothing must leave the member out; an empty list is refused.
            EXPECT_FALSE(schema["required"].empty());
            std::set<std::string> seen;
            for (const json& name : schema["required"]) {
                ASSERT_TRUE(name.is_string());
                EXPECT_TRUE(schema["properties"].contains(name)) << name;
                // insert() reports false for a name already seen, so a name listed twice fails.
                EXPECT_TRUE(seen.insert(name).second) << name;
            }
        }
        for (const auto& [name, property] : schema["properties"].items()) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(property.is_object());
            for (const auto& [key, _] : property.items()) EXPECT_TRUE(keywords.count(key)) << key;
            ASSERT_TRUE(property.contains("type") && property["type"].is_string());
            EXPECT_TRUE(types.count(property["type"]));
            if (property.contains("description")) {
                EXPECT_TRUE(property["description"].is_string());
            }
            if (property.contains("enum")) {
                ASSERT_TRUE(property["enum"].is_array());
                EXPECT_FALSE(property["enum"].empty());
                for (const json& choice : property["enum"]) EXPECT_TRUE(choice.is_string());
            }
            for (const char* bound : {"minimum", "maximum"})
                if (property.contains(bound)) {
                    // A bound of 1.5 would fail here, and so would one written as 1.0, which the
                    // parser holds as a floating-point number.
                    EXPECT_TRUE(property[bound].is_number_integer()) << bound;
                }
            if (property.contains("minimum") && property.contains("maximum")) {
                // Equal bounds are allowed. Both are read as int, so they have to stay within its
                // range.
                EXPECT_LE(property["minimum"].get<int>(), property["maximum"].get<int>());
            }
            // Goes both ways: an array must say what it holds, and no other type may have items.
            EXPECT_EQ(property.contains("items"), property["type"] == "array");
            if (property.contains("items")) {
                EXPECT_EQ(property["items"], json::parse(R"({"type":"string"})"));
            }
        }
    }
}

TEST(MCPCatalogue, HintsRequiredArgumentsAndBoundsAreThoseAgentsRelyOn) {
    std::map<std::string, json> byName;
    // Tools of the same name would fall together in the map, so the count of 21 below also shows
    // that the names are distinct.
    for (const auto& tool : MCPCatalogue::allTools()) byName[tool.name] = MCPCatalogue::toolObject(tool);
    ASSERT_EQ(byName.size(), 21U);

    // The four suggest tools must give no hint at all, neither read-only nor destructive.
    for (const char* name : {"suggest_quit_apps", "suggest_cleanup", "suggest_move", "suggest_uninstall"})
        EXPECT_FALSE(byName[name].contains("annotations")) << name;
    EXPECT_EQ(byName["kill_ai_process"]["annotations"], json::parse(R"({"destructiveHint":true})"));
    int readOnly = 0;
    for (const auto& [name, tool] : byName)
        if (tool.contains("annotations") && tool["annotations"] == json::parse(R"({"readOnlyHint":true})")) ++readOnly;
    // Of the 21 tools, four have no hints and one is marked destructive, which leaves 16. Since
    // the whole annotations object is compared, these hold the read-only hint and nothing else.
    EXPECT_EQ(readOnly, 16);

    // The arguments are compared as an ordered list, so "pid" has to come before "reason" in the
    // schema too.
    const std::map<std::string, std::vector<std::string>> required = {
        {"kill_ai_process", {"pid", "reason"}},  {"suggest_quit_apps", {"reason"}},
        {"suggestion_result", {"id"}},           {"suggest_cleanup", {"items", "reason"}},
        {"suggest_move", {"items", "reason"}},   {"move_result", {"id"}},
        {"cleanup_result", {"id"}},              {"suggest_uninstall", {"app", "reason"}},
        {"uninstall_result", {"id"}},
    };
    for (const auto& [name, tool] : byName) {
        auto wanted = required.find(name);
        // A tool missing from the table above must require nothing. Making an argument of such a
        // tool required therefore fails until the table is extended.
        if (wanted == required.end()) {
            EXPECT_FALSE(tool["inputSchema"].contains("required")) << name;
        } else {
            EXPECT_EQ(tool["inputSchema"]["required"], json(wanted->second)) << name;
        }
    }

    // 0 is accepted as a timeout, and the schema states no upper bound.
    const json& timeout = byName["wait_for_capacity"]["inputSchema"]["properties"]["timeout_seconds"];
    EXPECT_EQ(timeout["minimum"], 0);
    EXPECT_FALSE(timeout.contains("maximum"));
    for (const char* name : {"queue_status", "disk_report", "cleanup_preview", "move_preview", "disk_volumes"})
        EXPECT_EQ(byName[name]["inputSchema"], json::parse(R"({"type":"object","properties":{}})")) << name;
}

// ---- the built program

TEST(MCPCommand, AnswersASessionLineByLineAndEndsWithItsInput) {
    tavvantest::ToolStore store;
    // Only four of these lines earn a reply: initialize, tools/list, resources/list and the last
    // one, whose id is null. The notification, the array, null, the broken object, the blank line
    // and the tool call without an id get none.
    const std::string input = request(1, "initialize", {{"protocolVersion", "2025-06-18"}}).dump() + "\n" +
                              R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
                              R"([{"jsonrpc":"2.0","id":9,"method":"ping"}])" "\n"
                              "null\n"
                              "{\"jsonrpc\":\n"
                              "\n" +
                              request(2, "tools/list").dump() + "\r\n" +
                              request("a", "resources/list").dump() + "\n" +
                              R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"nope"}})" "\n" +
                              request(nullptr, "/Applications").dump();  // no line feed at the end
    auto ran = tavvantest::runTavvanFed({"mcp"}, {.input = input}, store.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    ASSERT_FALSE(ran.out.empty());
    EXPECT_EQ(ran.out.back(), '\n');
    std::vector<std::string> replies = lines(ran.out);
    ASSERT_EQ(replies.size(), 4U) << ran.out;
    for (const std::string& line : replies) {
        json reply = json::parse(line);
        // Parsing a reply and dumping it again gives the compact form, so any extra space or other
        // order of members in the original shows as a difference.
        EXPECT_EQ(line, reply.dump()) << "not compact";
        EXPECT_EQ(line.find("\\/"), std::string::npos) << line;
    }
    EXPECT_EQ(json::parse(replies[0])["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(json::parse(replies[0])["result"]["instructions"], fixture("mcp-instructions.txt"));
    EXPECT_EQ(json::parse(replies[1])["id"], 2);
    // The program's list is compared with the one linked into the test, which ties the process to
    // the catalogue checked above.
    EXPECT_EQ(json::parse(replies[1])["result"]["tools"], MCPCatalogue::listedTools());
    EXPECT_EQ(json::parse(replies[2])["error"]["message"], "Method not found: resources/list");
    EXPECT_EQ(json::parse(replies[2])["id"], "a");
    // The method holds a slash, which has to come back in the message without a backslash.
    EXPECT_EQ(replies[3], R"({"error":{"code":-32601,"message":"Method not found: /Applications"},"id":null,"jsonrpc":"2.0"})");
}

TEST(MCPCommand, ARequestNestedTooDeepGetsOneErrorAndTheServerEndsWithItsInput) {
    tavvantest::ToolStore store;
    // The same depth as in the loop test, but in a process of its own, where running out of stack
    // would show in the exit status and not bring the test program down.
    auto ran = tavvantest::runTavvanFed(
        {"mcp"}, {.input = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":" + nested(100000) + "}\n"},
        store.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out, withId(tooDeep, "1"));
}

TEST(MCPCommand, EndsQuietlyWhenItsOutputIsClosed) {
    tavvantest::ToolStore store;
    std::string input;
    // Each request asks for the whole catalogue, so there is a lot to write and many attempts to
    // write it after the output has gone.
    for (int id = 0; id < 50; ++id) input += request(id, "tools/list").dump() + "\n";
    // Writing to a pipe that nobody reads normally ends a process by SIGPIPE. Status 0 and an
    // empty error stream show that the server takes it as a plain end instead.
    auto ran = tavvantest::runTavvanFed({"mcp"}, {.input = input, .closeOutput = true}, store.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
}

TEST(MCPCommand, EndsAtOnceWithoutInput) {
    tavvantest::ToolStore store;
    // No input means end of input on the first read. That is a normal end: nothing is printed, not
    // even an error about an empty line.
    auto ran = tavvantest::runTavvanFed({"mcp"}, {}, store.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
}

}  // namespace

}  // namespace mCPServerTest
