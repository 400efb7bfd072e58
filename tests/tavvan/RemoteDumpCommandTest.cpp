// `tavvan remote dump` and `tavvan remote update` from outside: the one-line document of
// what a paired device is sent, and the update's command line.

#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/ToolStore.hpp"

#include <gtest/gtest.h>

namespace remoteDumpCommandTest {
namespace {

using namespace tavvantest;

TEST(RemoteDumpCommand, PrintsOneLineWithTheFourPayloadsAsText) {
    ToolStore store;
    VantorStore::appendAction(store.dir() / "actions.jsonl", {wholeNow(), "owner", "quit_app", 7, "Writer", "iPhone"});
    const Ran ran = store.run({"remote", "dump"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_FALSE(ran.out.empty());
    EXPECT_EQ(ran.out.find('\n'), ran.out.size() - 1) << "one line";
    const Json::Value dump = Json::Value::parse(ran.out, Json::Form::wire);
    for (const char* key : {"status", "metrics", "queue", "history"}) {
        const std::optional<Json::Value> member = dump.member(key);
        ASSERT_TRUE(member) << key;
        // Each value is the payload's own JSON text, which reads again.
        EXPECT_NO_THROW((void)Json::Value::parse(member->asText(), Json::Form::wire)) << key;
    }
    const Json::Value history = Json::Value::parse(dump.member("history")->asText(), Json::Form::wire);
    ASSERT_EQ(history.elements().size(), 1u);
    EXPECT_EQ(history.elements()[0].member("kind")->asText(), "quit_app");
    EXPECT_FALSE(history.elements()[0].member("pid"));
    const Json::Value queue = Json::Value::parse(dump.member("queue")->asText(), Json::Form::wire);
    EXPECT_TRUE(queue.member("jobs")->elements().empty());
}

TEST(RemoteUpdateCommand, AMalformedCommandLineGetsTheUsageOnStandardError) {
    ToolStore store;
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"remote", "update", "now"}, {"remote", "update", "--app"},
                                               {"remote", "update", "--path", "/opt/x"}, {"remote", "update", "--app", "a", "b"}}) {
        const Ran ran = store.run(words);
        EXPECT_EQ(ran.status, 2) << words.back();
        EXPECT_EQ(ran.err, "usage: tavvan remote update [--app PATH]\n") << words.back();
        EXPECT_EQ(ran.out, "") << words.back();
    }
}

TEST(RemoteUpdateCommand, AnAppPathThatIsNoCopyOfTheProductIsNotUpdated) {
    ToolStore store;
    const Ran ran = store.run({"remote", "update", "--app", (store.dir() / "nothing").string()});
    EXPECT_EQ(ran.status, 1);
    EXPECT_FALSE(ran.out.empty());
}

}  // namespace
}  // namespace remoteDumpCommandTest
