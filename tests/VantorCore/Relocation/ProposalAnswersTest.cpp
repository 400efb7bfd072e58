// The owner's answer to an agent's move or uninstall proposal, filed over the proposal
// as it was stored: the members the answer changed are set, and every other member
// (ones this program does not read, a 64-bit count, a date in another writer's form)
// comes out as it went in. The rule underneath, member by member.

#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Store/ChangedMembers.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace proposalAnswersTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const Date answeredAt = Clock::fromSecondsSince1970(1.8e9);

// Members a fuller writer adds, of every kind.
json withForeignMembers(json j) {
    j["agent"] = "claude/opus";
    j["freed"] = 9007199254740993ULL;
    j["items"] = json::array({json{{"path", "/home/u/.npm"}, {"safe", true}}, nullptr});
    return j;
}

fs::path file(const std::string& kind, const std::string& state, const std::string& id) {
    return VantorStore::directory() / kind / state / (id + ".json");
}

struct Answer {
    std::string kind;
    json stored;                  // as filed, pending
    std::function<void()> answer;  // reads it typed, answers it, resolves it
    json changes;                 // what the answer sets
};

TEST(ProposalAnswers, TheAnswerSetsOnlyWhatItChanged) {
    const Answer answers[] = {
        {"moves",
         // Dated as ISO text by a writer of the store form.
         withForeignMembers({{"id", "M1"},
                             {"created", "2026-12-01T10:00:00Z"},
                             {"itemIDs", {"npm-cache", "pip-cache"}},
                             {"reason", "disk/full"},
                             {"status", "pending"},
                             {"moved", json::array()}}),
         [] {
             Relocation::Suggestion s = Relocation::suggestion("M1").value();
             s.status = "answered";
             s.moved = {"npm-cache"};
             s.answeredAt = answeredAt;
             Relocation::resolve(s);
         },
         {{"status", "answered"},
          {"moved", {"npm-cache"}},
          {"answeredAt", Clock::secondsSinceReference(answeredAt)}}},
        {"uninstalls",
         withForeignMembers({{"id", "U1"},
                             {"created", "2026-12-01T10:00:00Z"},
                             {"reason", "unused for a year"},
                             {"appPath", "/opt/gimp"},
                             {"appName", "Gimp"},
                             {"status", "pending"},
                             {"removed", false},
                             {"bytes", 9007199254740993ULL}}),
         [] {
             UninstallSuggestion s = VantorStore::uninstall("U1").value();
             s.status = "answered";
             s.removed = true;
             s.deleted = false;
             s.answeredAt = answeredAt;
             VantorStore::resolveUninstall(s);
         },
         {{"status", "answered"}, {"removed", true}, {"deleted", false}, {"answeredAt", "2027-01-15T08:00:00Z"}}},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.kind);
        const std::string id = a.stored["id"];
        Files::createDirectories(file(a.kind, "pending", id).parent_path());
        ASSERT_TRUE(Files::writeAtomically(file(a.kind, "pending", id), a.stored.dump()));
        a.answer();
        json expected = a.stored;
        expected.update(a.changes);
        const std::optional<std::string> done = Files::read(file(a.kind, "done", id));
        ASSERT_TRUE(done);
        EXPECT_EQ(json::parse(*done), expected);
        EXPECT_FALSE(Files::exists(file(a.kind, "pending", id)));
    }
}

// A proposal answered with nothing stored (its pending file gone) is filed whole.
TEST(ProposalAnswers, WithNothingStoredTheAnswerIsFiledWhole) {
    Relocation::Suggestion s = Relocation::Suggestion::make({"npm-cache"}, "full");
    s.created = answeredAt;  // whole seconds come back exactly
    s.status = "answered";
    Relocation::resolve(s);
    EXPECT_EQ(Relocation::suggestion(s.id), s);
}

struct Case {
    const char* what;
    const char* stored;
    std::optional<std::string> asRead;
    const char* updated;
    std::optional<json> written;
};

TEST(ChangedMembers, OnlyWhatTheRecordChangedIsSet) {
    const Case cases[] = {
        {"unknown members stay, a changed one is set", R"({"a":1,"x":[1,{"y":null}],"s":"p"})",
         R"({"a":1,"s":"p"})", R"({"a":1,"s":"q"})", json{{"a", 1}, {"x", {1, {{"y", nullptr}}}}, {"s", "q"}}},
        {"an unchanged member keeps its stored text", R"({"n":9007199254740993,"d":"2026-12-01T10:00:00Z"})",
         R"({"n":9007199254740992.0,"d":818416800.0})", R"({"n":9007199254740992.0,"d":818416800.0})",
         json{{"n", 9007199254740993ULL}, {"d", "2026-12-01T10:00:00Z"}}},
        {"a member the record leaves out goes", R"({"a":1,"when":5})", R"({"a":1,"when":5})", R"({"a":1})",
         json{{"a", 1}}},
        {"a member new to the stored object is added", R"({"a":1})", R"({"a":1})", R"({"a":1,"b":[]})",
         json{{"a", 1}, {"b", json::array()}}},
        {"not decoded: every member of the record is set", R"({"a":1,"z":true})", std::nullopt, R"({"a":2})",
         json{{"a", 2}, {"z", true}}},
        {"a stored array is no object", R"([1])", std::nullopt, R"({"a":2})", std::nullopt},
        {"broken text is no object", R"({"a":)", std::nullopt, R"({"a":2})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> text = VantorStore::withChangedMembers(c.stored, c.asRead, c.updated, Json::Form::store);
        ASSERT_EQ(text.has_value(), c.written.has_value());
        if (text) {
            EXPECT_EQ(json::parse(*text), *c.written);
        }
    }
}

}  // namespace
}  // namespace proposalAnswersTest
