/*
 * Checks how a finished job is kept in the history: a record is built from its ticket, written as
 * JSON in the queue form and read back. The ticket() helper supplies a fully used ticket, while
 * recordText() supplies hand-written JSON for texts that the writer itself would not produce.
 * Together the tests hold two sides of one rule: reading is lenient about result names it does not
 * know, but strict about missing keys and values of the wrong type.
 */
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace queueRecordsHistoryTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// Returns a set, so comparisons check exactly which keys were written, neither more nor fewer, but
// not their order.
std::set<std::string> keysOf(const std::string& text) {
    std::set<std::string> keys;
    for (const auto& [k, v] : Json::Value::parse(text, Json::Form::queue).members()) keys.insert(k);
    return keys;
}

// An absent key gives nullopt, which lets a table row demand that a key was not written at all.
std::optional<std::string> memberText(const std::string& text, const std::string& key) {
    auto m = Json::Value::parse(text, Json::Form::queue).member(key);
    if (!m) return std::nullopt;
    return m->asText();
}

// The figures not set here keep their defaults, and the core shares stay out of the comparison
// unless a test sets them.
JobLoad load(std::int64_t cpu, const char* level) {
    JobLoad l;
    l.cpu = cpu;
    l.level = level;
    l.pressure = "normal";
    return l;
}

// Every value that a record takes over is set and differs from its neighbours, so a mix-up such as
// created for started shows in the comparison. The wait reasons and loads are not constructor
// arguments and have to be assigned afterwards.
QueueTicket ticket() {
    QueueTicket t("T-1", 10, 11, "build", "/w/app", QueueTicket::State::running, at(1000.25), at(1100.5),
                  at(1200), false, false, at(1150), true, 5, 60, true, std::vector<std::string>{"simulator"},
                  "mac-2", "Studio", RemoteState::running, 1, std::nullopt);
    t.waitReasons = std::vector<std::string>{"running", "memory"};
    t.startLoad = load(20, "ok");
    t.peakLoad = load(90, "busy");
    return t;
}

// The JSON of a record with only the required keys and the given result keys.
std::string recordText(const std::string& resultKeys) {
    // The result keys go in after a comma, so they must not be empty and must not end in a comma
    // themselves. The folder ends in a slash on purpose: the project name read from it is still
    // "g".
    return R"({"id":"R","label":"l","folder":"/f/g/","created":10.5,"ended":20.25,)" + resultKeys + "}";
}

TEST(QueueRecordsHistory, MadeFromATicket) {
    // The end time, result, status and end load come from the caller, because the ticket does not
    // know them. Everything else is copied from the ticket, with its waitReasons arriving as
    // waitedFor.
    QueueRecord r(ticket(), at(1300.75), QueueRecord::Result::done, 0, load(30, "ok"));
    EXPECT_EQ(r.id, "T-1");
    EXPECT_EQ(r.label, "build");
    EXPECT_EQ(r.folder, "/w/app");
    EXPECT_EQ(r.project(), "app");
    EXPECT_EQ(r.created, at(1000.25));
    EXPECT_EQ(r.started, at(1100.5));
    EXPECT_EQ(r.ended, at(1300.75));
    EXPECT_EQ(r.result, QueueRecord::Result::done);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.runnerName, "Studio");
    EXPECT_EQ(r.waitedFor, (std::vector<std::string>{"running", "memory"}));
    EXPECT_EQ(r.startLoad, load(20, "ok"));
    EXPECT_EQ(r.peakLoad, load(90, "busy"));
    EXPECT_EQ(r.endLoad, load(30, "ok"));
}

TEST(QueueRecordsHistory, FullRecordRoundTripsWithItsKeys) {
    QueueRecord r(ticket(), at(1300.75), QueueRecord::Result::gaveUp, -1, load(30, "ok"));
    auto text = Json::toJson(r, Json::Form::queue);
    ASSERT_TRUE(text);
    // The project name is missing from this list because it is worked out from the folder on
    // demand and not stored.
    EXPECT_EQ(keysOf(*text), (std::set<std::string>{"id", "label", "folder", "created", "started", "ended", "result",
                                                    "status", "runnerName", "waitedFor", "startLoad", "peakLoad",
                                                    "endLoad"}));
    EXPECT_EQ(Json::fromJson<QueueRecord>(*text, Json::Form::queue), r);

    // A record without optional values still writes its label, folder and result, even though none
    // of them was set here. Reading requires those keys, so leaving out an empty label would make
    // the record unreadable.
    QueueRecord bare;
    bare.id = "B";
    bare.created = at(5);
    bare.ended = at(6);
    auto bareText = Json::toJson(bare, Json::Form::queue);
    ASSERT_TRUE(bareText);
    EXPECT_EQ(keysOf(*bareText), (std::set<std::string>{"id", "label", "folder", "created", "ended", "result"}));
    EXPECT_EQ(Json::fromJson<QueueRecord>(*bareText, Json::Form::queue), bare);
}

TEST(QueueRecordsHistory, ResultsThatTravelAsAReasonAreWrittenAsFailed) {
    // Two results are not written under their own name: stoppedSilent and simulatorDown go out as
    // "failed" with the real name in a separate reason key. A reader that knows only the plain
    // results can still make sense of such a record. For all the others the reason key must be
    // absent.
    const struct {
        QueueRecord::Result result;
        const char* written;
        std::optional<std::string> reason;
    } cases[] = {
        {QueueRecord::Result::done, "done", std::nullopt},
        {QueueRecord::Result::failed, "failed", std::nullopt},
        {QueueRecord::Result::removed, "removed", std::nullopt},
        {QueueRecord::Result::gaveUp, "gaveUp", std::nullopt},
        {QueueRecord::Result::timedOut, "timedOut", std::nullopt},
        {QueueRecord::Result::stoppedSilent, "failed", "stoppedSilent"},
        {QueueRecord::Result::simulatorDown, "failed", "simulatorDown"},
    };
    for (const auto& c : cases) {
        // No status or end load is passed, so both stay at their defaults; only the result matters
        // in this test.
        QueueRecord r(ticket(), at(1300), c.result);
        auto text = Json::toJson(r, Json::Form::queue);
        ASSERT_TRUE(text);
        EXPECT_EQ(memberText(*text, "result"), c.written);
        EXPECT_EQ(memberText(*text, "reason"), c.reason);
        auto back = Json::fromJson<QueueRecord>(*text, Json::Form::queue);
        ASSERT_TRUE(back);
        // The read-back result must be the original one, not the "failed" that stands in the text.
        EXPECT_EQ(back->result, c.result) << rawValue(c.result);
    }
}

TEST(QueueRecordsHistory, ReadingAResultNeverFails) {
    // A known reason overrides the result, even an unlikely pair such as done with removed. An
    // unknown or null reason is ignored and the result stands. An unknown result becomes failed,
    // so "exploded" costs only the detail and not the record.
    const struct {
        const char* keys;
        QueueRecord::Result result;
    } cases[] = {
        {R"("result":"failed","reason":"simulatorDown")", QueueRecord::Result::simulatorDown},
        {R"("result":"done","reason":"overheated")", QueueRecord::Result::done},
        {R"("result":"exploded")", QueueRecord::Result::failed},
        {R"("result":"exploded","reason":"also unknown")", QueueRecord::Result::failed},
        {R"("result":"timedOut")", QueueRecord::Result::timedOut},
        {R"("result":"done","reason":"removed")", QueueRecord::Result::removed},
        {R"("result":"done","reason":null)", QueueRecord::Result::done},
    };
    for (const auto& c : cases) {
        auto r = Json::fromJson<QueueRecord>(recordText(c.keys), Json::Form::queue);
        ASSERT_TRUE(r) << c.keys;
        EXPECT_EQ(r->result, c.result) << c.keys;
        EXPECT_EQ(r->project(), "g");
    }
}

TEST(QueueRecordsHistory, MissingRequiredKeysOrForeignValuesFailTheRecord) {
    // The first three rows each lack a required key: id, ended, then result. The others carry a
    // value of the wrong type or an incomplete end load. Leniency covers unknown words only: a
    // result or reason that is a number fails the record.
    const char* broken[] = {
        R"({"label":"l","folder":"","created":1,"ended":2,"result":"done"})",
        R"({"id":"R","label":"l","folder":"","created":1,"result":"done"})",
        R"({"id":"R","label":"l","folder":"","created":1,"ended":2})",
        R"({"id":"R","label":"l","folder":"","created":"1970-01-01T00:00:01Z","ended":2,"result":"done"})",
        R"({"id":"R","label":"l","folder":"","created":1,"ended":2,"result":7})",
        R"({"id":"R","label":"l","folder":"","created":1,"ended":2,"result":"done","reason":3})",
        R"({"id":"R","label":"l","folder":"","created":1,"ended":2,"result":"done","endLoad":{"cpu":1}})",
    };
    for (const char* text : broken) EXPECT_FALSE(Json::fromJson<QueueRecord>(text, Json::Form::queue)) << text;
    // One broken record fails the whole history list.
    std::string list = "[" + recordText(R"("result":"done")") + "," + broken[0] + "]";
    // The good record comes first in the list, so this also shows that the elements read before
    // the broken one are not returned.
    EXPECT_FALSE(Json::fromJson<std::vector<QueueRecord>>(list, Json::Form::queue));
}

}  // namespace

}  // namespace queueRecordsHistoryTest
