/*
 * Checks how records travel as JSON text inside a message's data field and how reading them back
 * fails. Building goes from op and record to a message, and reading goes from that message to an
 * optional record, with an optional log for failures. Broken, wrongly typed and very large texts
 * must give nothing, the large ones within a memory bound. The remaining tests cover screen stream
 * ids, refusal names and the ops that belong to runners.
 */
#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "RemoteCore/Wire/RemoteScreen.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

namespace remotePayloadTest {
namespace {

// The data is placed in the message as raw text without passing the encoder, which lets a test
// send text no record would produce.
Term::TermMessage withData(std::string op, std::string data) {
    Term::TermMessage m = RemotePayload::bare(op);
    m.data = std::move(data);
    return m;
}

struct Logged {
    std::vector<std::string> lines;
    RemotePayload::Log log() {
        // The callback holds a pointer to this object, so the object must outlive it. Each line is
        // copied into a string because the view may not stay valid after the call.
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

TEST(RemotePayload, CarriesARecordAsWireTextInData) {
    RemoteQueueMove move{"A/1", "up"};
    Term::TermMessage m = RemotePayload::message(RemoteOp::queueMove, move);
    EXPECT_EQ(m.op, "vantor.queue.move");
    EXPECT_EQ(m.data, R"({"id":"A\/1","to":"up"})");
    // Apart from op and data the optional fields stay empty, so the receiver sees no session
    // unless one was passed.
    EXPECT_FALSE(m.session || m.error || m.cols || m.version || m.sessions);
    EXPECT_EQ(RemotePayload::payload<RemoteQueueMove>(m), move);

    // Lists travel as arrays; a session is kept where one is given.
    Term::TermMessage list = RemotePayload::message(RemoteOp::externalSend, std::vector<RemoteSimulatorShutdown>{{"u"}},
                                                    std::string("ext-1"));
    EXPECT_EQ(list.session, "ext-1");
    EXPECT_EQ(list.data, R"([{"udid":"u"}])");
    // The whole message, payload inside, as the wire carries it.
    EXPECT_EQ(Term::wireEncoder.encode(list), R"({"op":"vantor.external.send","session":"ext-1","data":"[{\"udid\":\"u\"}]"})");

    // A record that cannot be written leaves data out rather than failing.
    RemoteMetrics bad;
    // JSON has no way to write NaN, so this record has no wire text.
    bad.latency = {std::nan("")};
    EXPECT_FALSE(RemotePayload::message(RemoteOp::metrics, bad).data);
}

TEST(RemotePayload, AnUnreadablePayloadGivesNothingAndTheUnknownOpAnswer) {
    Logged logged;
    // The now member is missing and required; the same record with now present is read further
    // down.
    const auto action = withData("vantor.queue.action", R"({"id":"A"})");
    EXPECT_FALSE(RemotePayload::payload<RemoteQueueAction>(action, logged.log()));
    ASSERT_EQ(logged.lines.size(), 1u);
    EXPECT_NE(logged.lines[0].find("vantor.queue.action"), std::string::npos);
    // The caller answers an unreadable payload as if the op itself were unknown, naming the op in
    // the error.
    EXPECT_EQ(Term::wireEncoder.encode(RemotePayload::unknownOp(action.op)),
              R"({"op":"error","error":"unknown op vantor.queue.action"})");

    struct Case {
        const char* what;
        std::optional<std::string> data;
    } cases[] = {
        {"no data", std::nullopt},
        {"not JSON", "{"},
        {"a numeric date", R"({"id":"a","project":"","label":"","result":"done","created":0,"ended":0})"},
        {"a fractional date",
         R"({"id":"a","project":"","label":"","result":"done","created":"2026-01-01T00:00:00.5Z","ended":"2026-01-01T00:00:00Z"})"},
        {"invalid UTF-8 in a string", "{\"id\":\"\xC0\xAF\",\"project\":\"\",\"label\":\"\",\"result\":\"done\","
                                      "\"created\":\"2026-01-01T00:00:00Z\",\"ended\":\"2026-01-01T00:00:00Z\"}"},
    };
    for (const Case& c : cases) {
        Term::TermMessage m = RemotePayload::bare("vantor.queue");
        m.data = c.data;
        // A null log is allowed, and failures then go unreported.
        EXPECT_FALSE(RemotePayload::payload<RemoteQueueEnded>(m, nullptr)) << c.what;
    }
    // Members the record does not know are skipped, whatever their type, so a newer sender can add
    // fields.
    auto extra = RemotePayload::payload<RemoteQueueAction>(withData("x", R"({"id":"A","now":true,"later":[1]})"), nullptr);
    ASSERT_TRUE(extra);
    EXPECT_TRUE(extra->now);
}

long peakKilobytes() {
    rusage usage{};
    // The value is the highest resident size the process has reached, in kilobytes on Linux. It
    // never falls, so a difference between two readings shows growth even if the memory was freed
    // in between.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(RemotePayload, HostilePayloadsGiveNothingWithoutGrowingMuch) {
    // The only use of this value is compiled out when TAVRIN_SANITIZED is defined, which would
    // otherwise cause an unused variable warning.
    [[maybe_unused]] const long before = peakKilobytes();
    // About 4.2 million zeros in 8 MiB of text. The limit of 100 MiB below leaves some 25 bytes
    // for each, text included, so building a full tree of values for a doomed payload would soon
    // break it.
    std::string flat = "[";
    while (flat.size() < 8u * 1024 * 1024) flat += "0,";
    flat += "0]";
    // The brackets nest 100000 deep, which could exhaust the stack of a parser that recurses
    // without a depth limit.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string badKey = "{\"da\xFFte\":1}";
    // The last text holds a UTF-16 surrogate encoded as three bytes, which is not valid UTF-8.
    std::vector<std::string> hostile{flat, deep, badKey, "\"\xED\xA0\x80\""};
    // Wrong types at every depth of a status.
    for (const char* wrong : {R"([{}])", R"({"date":[]})", R"({"apps":[{"pid":{}}]})", R"({"monitor":{"drives":[[]]}})",
                              R"([{"name":"a","bundlePath":"b","pid":1,"cpu":1,"memoryMB":1,"background":false,)"
                              R"("quittable":true,"ai":false,"simulator":true,"simulators":[{"udid":7}]}])"}) {
        hostile.emplace_back(wrong);
    }
    for (const std::string& data : hostile) {
        // Each text is read both as a single record and as a list, so that a fault inside an array
        // also reaches the list decoder.
        EXPECT_FALSE(RemotePayload::payload<RemoteStatus>(withData("vantor.status", data), nullptr)) << data.substr(0, 40);
        EXPECT_FALSE(RemotePayload::payload<std::vector<RemoteRunningApp>>(withData("vantor.running", data), nullptr));
    }
    // AddressSanitizer keeps freed memory in quarantine and pads every block, so the
    // bound holds for the program as built, not as checked.
#if !defined(TAVRIN_SANITIZED)
    EXPECT_LT(peakKilobytes() - before, 100 * 1024);
#endif
}

TEST(RemoteScreen, StreamIdsAndRefusals) {
    EXPECT_TRUE(RemoteScreen::isStreamID("screen:"));
    // The limit is 64 characters in all: 7 for the prefix and up to 57 after it. Nothing after the
    // prefix is also accepted.
    EXPECT_TRUE(RemoteScreen::isStreamID("screen:" + std::string(57, 'a')));
    EXPECT_FALSE(RemoteScreen::isStreamID("screen:" + std::string(58, 'a')));
    // Characters, not bytes, are counted.
    std::string cyrillic = "screen:";
    for (int i = 0; i < 57; ++i) cyrillic += "я";
    // This id is 64 characters but 121 bytes long, since each Cyrillic letter takes two bytes.
    EXPECT_TRUE(RemoteScreen::isStreamID(cyrillic));
    EXPECT_FALSE(RemoteScreen::isStreamID(cyrillic + "я"));
    EXPECT_FALSE(RemoteScreen::isStreamID("Screen:abc"));
    const std::string id = RemoteScreen::newStreamID();
    // Seven characters of prefix and eight more; a probe id is six longer, at 21.
    EXPECT_EQ(id.size(), 15u);
    EXPECT_TRUE(RemoteScreen::isStreamID(id));
    EXPECT_FALSE(RemoteScreen::isProbe(id));
    EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_NE(id, RemoteScreen::newStreamID());
    const std::string probe = RemoteScreen::newProbeID();
    EXPECT_EQ(probe.size(), 21u);
    EXPECT_TRUE(RemoteScreen::isProbe(probe));

    using R = RemoteScreen::Refusal;
    for (R r : {R::notAllowed, R::sharingOff, R::busy, R::unknown}) {
        EXPECT_EQ(RemoteScreen::refusalFrom(RemoteScreen::rawValue(r)), r);
    }
    EXPECT_EQ(RemoteScreen::refusalFrom("Busy"), std::nullopt);
    EXPECT_EQ(RemoteScreen::refusalFrom("sharing_off"), std::nullopt);
    // Where refusalFrom gives nothing for a name it does not know, refusalOf turns both that and
    // an absent name into unknown, so its caller always has a refusal to show.
    EXPECT_EQ(RemoteScreen::refusalOf(std::string("Not-Allowed")), R::unknown);
    EXPECT_EQ(RemoteScreen::refusalOf(std::nullopt), R::unknown);
    EXPECT_EQ(RemoteScreen::refusalOf(std::string("sharing-off")), R::sharingOff);
}

TEST(RemoteOp, RunnerOpsAreTheJobAndRunnerFamilies) {
    EXPECT_TRUE(RemoteOp::isRunner(RemoteOp::runnerOffer));
    EXPECT_TRUE(RemoteOp::isRunner(RemoteOp::jobExit));
    EXPECT_FALSE(RemoteOp::isRunner(RemoteOp::queue));
    // Starting with the letters "job" is not enough to count as a runner op.
    EXPECT_FALSE(RemoteOp::isRunner("jobs.x"));
}

}  // namespace
}  // namespace remotePayloadTest
