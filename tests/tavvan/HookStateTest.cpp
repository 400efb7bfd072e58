// hook-state.json: what a session's entry reads as, what an answer writes into it,
// which entries a write drops, and that hooks writing at once never leave a torn file.

#include "HookFixture.hpp"
#include "tavvan/HookState.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace tavvantest {
namespace {

using Hook::HookState;
using nlohmann::json;

// A fixed time handed to each answer, so the age limits are tested to the second without the real
// clock.
constexpr double now = 1'800'000'000.0;

// The folder lives only until the return, so the tests work on what load took from the file.
HookState stateOf(const std::string& text) {
    TestFolder folder;
    const std::filesystem::path file = folder.path() / "hook-state.json";
    Files::writeAtomically(file, text);
    return HookState::load(file);
}

TEST(HookState, ForeignFilesReadAsEmpty) {
    for (const char* text : {"", "[]", "{\"a\":{\"level\":\"calm\"},\"b\":3}", "{broken", "null"}) {
        const HookState::Entry entry = stateOf(text).entry("a");
        EXPECT_FALSE(entry.level) << text;
        EXPECT_EQ(entry.time, 0) << text;
    }
    // The entry is an object here but each field has the wrong type, and each falls back to its
    // own empty value.
    const HookState::Entry odd = stateOf(R"({"a":{"level":7,"time":"x","silent":[1]}})").entry("a");
    EXPECT_FALSE(odd.level);
    EXPECT_EQ(odd.time, 0);
    EXPECT_EQ(odd.silent, 0);
}

TEST(HookState, AnAnswerWritesTheEntryAndKeepsAForeignSilentValue) {
    // The same digits go into the input and the expected text, so both parse to the same number.
    const std::string time = std::to_string(now - 10);
    HookState state = stateOf(R"({"a":{"level":"calm","time":)" + time + R"(,"silent":{"kept":true}}})");
    state.answered("a", "loaded", false, false, now);
    json written = json::parse(state.text());
    EXPECT_EQ(written["a"], json::parse(R"({"level":"loaded","time":)" + time + R"(,"silent":{"kept":true}})"))
        << "a reminder's value of any type is carried over";

    // With both flags true, time and silent take the moment of the answer, which replaces even the
    // foreign object. With both false, above, only the level changed.
    state.answered("a", "calm", true, true, now + 5);
    written = json::parse(state.text());
    EXPECT_EQ(written["a"]["time"], now + 5);
    EXPECT_EQ(written["a"]["silent"], now + 5);
}

// The limit is exact: an age of 86400 seconds is dropped and 86399 is kept. The entry with time 0
// survives through its silent value, so the later of the two counts.
TEST(HookState, EntriesUntouchedForADayVanishAtTheNextWrite) {
    const std::string text = R"({"old":{"level":"calm","time":)" + std::to_string(now - 86400) +
                             R"(},"reminded":{"level":"calm","time":0,"silent":)" + std::to_string(now - 86399) +
                             R"(},"recent":{"level":"loaded","time":)" + std::to_string(now - 86399) + "}}";
    HookState state = stateOf(text);
    state.answered("new", "calm", true, false, now);
    const json written = json::parse(state.text());
    EXPECT_FALSE(written.contains("old"));
    EXPECT_TRUE(written.contains("reminded"));
    EXPECT_TRUE(written.contains("recent"));
    EXPECT_TRUE(written.contains("new"));
}

TEST(HookState, HooksWritingAtOnceNeverLeaveATornFile) {
    HookStore store;
    store.status(LoadLevel::overloaded);
    std::atomic<bool> running{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    // Reads without pause while the hooks write. A state file that does not exist yet is no tear
    // and is not counted.
    std::thread reader([&] {
        while (running) {
            if (const std::optional<std::string> text = store.state()) {
                ++reads;
                if (!json::accept(*text)) ++torn;
            }
        }
    });
    std::vector<std::thread> hooks;
    for (int i = 0; i < 8; ++i) {
        // Eight threads with four rounds each use session numbers 0 to 31, so no two hooks share
        // an entry.
        hooks.emplace_back([&, i] {
            for (int round = 0; round < 4; ++round)
                store.hook(hookInput("UserPromptSubmit", "", "", "session-" + std::to_string(i * 4 + round)));
        });
    }
    // The hooks are joined before the flag falls, so the reader keeps looking until the last write
    // is done.
    for (std::thread& hook : hooks) hook.join();
    running = false;
    reader.join();
    // Without at least one read, a torn count of zero would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    const json final = json::parse(*store.state());
    EXPECT_TRUE(final.is_object());
    EXPECT_GE(final.size(), 1u) << "the last writer wins; lost updates only repeat a warning";
}

}  // namespace
}  // namespace tavvantest
