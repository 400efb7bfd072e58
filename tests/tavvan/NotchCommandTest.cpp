/*
 * Runs `tavvan notch` as a separate process and checks its output, its exit status and the entries
 * it keeps in notch-activities.json. Each test has a store folder of its own, shared by the runs
 * within that test, so later runs see what earlier ones wrote. The helpers read the file directly,
 * because the printed list leaves out a field the tests need. The last two tests cover many
 * processes writing at once and a store that cannot be written.
 */
#include "OwnMountNamespace.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/mount.h>

namespace notchCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::Ran;

class Notch : public ::testing::Test {
protected:
    // The store is named by an environment variable, and each call is a new process: nothing but
    // the file carries over from one call to the next.
    Ran run(const std::vector<std::string>& words) {
        std::vector<std::string> args = {"notch"};
        args.insert(args.end(), words.begin(), words.end());
        return tavvantest::runTavvan(args, {{"TAVVAN_STORE_DIR", store.string()}});
    }
    // On success `start` prints the id and a line break; the break is cut off so that the id can
    // be passed on to update and done.
    std::string started(const std::vector<std::string>& words) {
        std::vector<std::string> args = {"start"};
        args.insert(args.end(), words.begin(), words.end());
        const Ran ran = run(args);
        EXPECT_EQ(ran.status, 0) << ran.out;
        return ran.out.empty() ? std::string() : ran.out.substr(0, ran.out.size() - 1);
    }
    // Parsing does not throw: a missing or broken file gives a discarded value, and the
    // expectations of the caller fail instead.
    nlohmann::json file() {
        std::ifstream in(store / "notch-activities.json");
        return nlohmann::json::parse(in, nullptr, false);
    }
    nlohmann::json lineOf(const std::string& id) {
        for (const auto& line : file())
            if (line["id"] == id) return line;
        // This is a JSON null, which the tests use to tell that an entry is absent.
        return {};
    }
    // The span between the last change and the end, in seconds. It is -1 for an absent entry,
    // which no real span can be mistaken for.
    double lifeOf(const std::string& id) {
        const nlohmann::json line = lineOf(id);
        return line.is_null() ? -1 : line["expires"].get<double>() - line["updated"].get<double>();
    }
    TestFolder folder;
    fs::path store = folder / "store";
};

TEST_F(Notch, StartTakesPlainWordsAsTitleAndBoundsTheLife) {
    // The words before the first option are joined with blanks, so a title needs no quotes in the
    // shell.
    const std::string id = started({"build", "the", "app", "--percent", "40"});
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}"))) << id;
    EXPECT_EQ(lineOf(id)["title"], "build the app");
    EXPECT_EQ(lineOf(id)["percent"], 40);
    struct Case {
        const char* life;
        double seconds;
    } lives[] = {{"10s", 60}, {"48h", 86400}, {"30", 1800}, {" 45M ", 2700}};
    // The span is held between one minute and one day: 10s becomes 60 and 48h becomes 86400. A
    // bare number means minutes, so 30 gives 1800, and blanks around the value and a capital unit
    // are accepted.
    for (const Case& c : lives) {
        const std::string lineId = started({"X", "--for", c.life});
        EXPECT_EQ(lifeOf(lineId), c.seconds) << c.life;
    }
    // Starting with an id already in use replaces that entry rather than adding a second one.
    started({"first", "--id", "same"});
    started({"second", "--id", "same"});
    int same = 0;
    for (const auto& line : file()) same += line["id"] == "same";
    EXPECT_EQ(same, 1);
    EXPECT_EQ(lineOf("same")["title"], "second");
}

// Wrong words exit with 2 and an unknown id with 1. The options are checked first: `update nope
// --percent 200` is refused for its percentage, not its id, and `list` refuses a bad --for too.
TEST_F(Notch, RefusalsAndWrongWords) {
    const std::string forText = "--for takes a time such as 90s, 45m or 2h.\n";
    const std::string percentText = "--percent takes a number from 0 to 100.\n";
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out;
    } cases[] = {
        {{"start"}, 2, "A title is needed: tavvan notch start \"Nightly backup\"\n"},
        {{"start", "--detail", "only"}, 2, "A title is needed: tavvan notch start \"Nightly backup\"\n"},
        {{"start", "T", "--percent", "101"}, 2, percentText},
        {{"start", "T", "--percent", "-5"}, 2, percentText},
        {{"start", "T", "--percent", "ten"}, 2, percentText},
        {{"start", "T", "--for", "0"}, 2, forText},
        {{"start", "T", "--for", "soon"}, 2, forText},
        {{"list", "--for", "soon"}, 2, forText},
        {{"done", "x", "--for", "0"}, 2, forText},
        {{"update"}, 2, "tavvan notch update ID [--title TEXT] [--detail TEXT] [--percent N] [--for 45m]\n"},
        {{"done"}, 2, "tavvan notch done ID [--failed] [--detail TEXT]\n"},
        {{"stop"}, 2, "tavvan notch start TITLE | update ID | done ID | list   (tavvan help)\n"},
        {{"update", "nope"}, 1, "No running entry with this id (it may have ended or its time ran out).\n"},
        {{"update", "nope", "--percent", "200"}, 2, percentText},
        {{"list"}, 0, "Nothing: no script has an entry now.\n"},
        {{}, 0, "Nothing: no script has an entry now.\n"},
        {{"--json"}, 0, "[]\n"},
    };
    // The cases share one store and run in this order. The listings at the end therefore also show
    // that none of the refused starts before them left an entry.
    for (const Case& c : cases) {
        const Ran ran = run(c.words);
        const std::string name = c.words.empty() ? std::string("(none)") : c.words[0];
        EXPECT_EQ(ran.status, c.status) << name << " " << ran.out;
        EXPECT_EQ(ran.out, c.out) << name;
        EXPECT_EQ(ran.err, "");
    }
}

// Follows three entries from start to end. Done raises the percentage to 100 where there was one
// (id), adds none where there was none (plain), and leaves it at 40 for a failed entry.
TEST_F(Notch, UpdateDoneAndList) {
    const std::string id = started({"Deploy", "--percent", "40", "--for", "2h", "--detail", "step 1"});
    EXPECT_EQ(run({"update", id, "--title", "Deploy site", "--percent", "60"}).out, "Updated.\n");
    EXPECT_EQ(lifeOf(id), 7200) << "an update without --for keeps the span";
    EXPECT_EQ(lineOf(id)["title"], "Deploy site");

    const std::string plain = started({"Plain"});
    const std::string failing = started({"Failing", "--percent", "40"});
    EXPECT_EQ(run({"done", id}).out, "Ended.\n");
    EXPECT_EQ(run({"done", plain}).out, "Ended.\n");
    EXPECT_EQ(run({"done", failing, "--failed", "--detail", "disk full"}).out, "Ended.\n");
    // An ended entry is still in the file, yet it no longer counts as running, so ending it twice
    // is refused.
    const Ran again = run({"done", id});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "No running entry with this id (it may have ended or its time ran out).\n");
    EXPECT_EQ(lineOf(id)["percent"], 100);
    EXPECT_FALSE(lineOf(plain).contains("percent"));
    EXPECT_EQ(lineOf(failing)["percent"], 40);
    EXPECT_EQ(lineOf(failing)["state"], "failed");

    const Ran json = run({"list", "--json"});
    const nlohmann::json listed = nlohmann::json::parse(json.out);
    ASSERT_EQ(listed.size(), 3u);
    // The JSON listing drops the internal `updated` time and gives the other times as whole
    // seconds.
    for (const auto& line : listed) {
        EXPECT_FALSE(line.contains("updated"));
        EXPECT_TRUE(line["started"].is_number_integer());
        EXPECT_TRUE(line["expires"].is_number_integer());
    }
    // Fixes the indentation of two and the alphabetical order of the members for scripts that read
    // the text.
    EXPECT_NE(json.out.find("\n  {\n    \"detail\": \"step 1\",\n    \"expires\""), std::string::npos) << json.out;

    // A line with 30 seconds left lists with 0 minutes left.
    const double now = static_cast<double>(std::time(nullptr));
    // Written by hand, since --for raises each span to at least 60 seconds. The minutes are
    // rounded down, so the time the command takes to start does not change the 0.
    std::ofstream(store / "notch-activities.json", std::ios::trunc)
        << nlohmann::json::array({{{"id", "soon"}, {"title", "Soon"}, {"detail", "d"}, {"percent", 5}, {"state", "running"},
                                   {"started", now}, {"updated", now}, {"expires", now + 30}}})
               .dump();
    EXPECT_EQ(run({}).out, "soon  running  Soon  5%  (d)  leaves in 0 min\n");
}

// The file holds at most 20 entries. With n0 to n20 started in turn, n0 is the one that goes.
TEST_F(Notch, TheTwentyFirstStartDropsTheOldest) {
    std::vector<std::string> ids;
    for (int i = 0; i < 21; ++i) ids.push_back(started({"Line", "--id", "n" + std::to_string(i)}));
    EXPECT_EQ(file().size(), 20u);
    EXPECT_TRUE(lineOf("n0").is_null());
    EXPECT_FALSE(lineOf("n20").is_null());
}

// Each writer changes only its own entry, but all of them rewrite the same file. If two runs read
// the same state and both wrote it back, one update would be lost and an entry could end below 50.
// The reader starts once all 20 entries exist, so a different length or text that does not parse
// means it saw a partial file.
TEST_F(Notch, ManyWritersKeepEveryLastPercentWhileReadersReadWholeFiles) {
    // 20 processes update 50 times each while a reader parses the file all along.
    const std::string script =
        "set -u; export TAVVAN_STORE_DIR=\"$1\" T=\"$2\"; mkdir -p \"$1\"\n"
        "for i in $(seq 1 20); do \"$T\" notch start \"Writer $i\" --id \"w$i\" >/dev/null || exit 3; done\n"
        "( while [ ! -e \"$1/stop\" ]; do jq -e 'length == 20' \"$1/notch-activities.json\" >/dev/null ||"
        " echo reader-failed >> \"$1/failed\"; done ) & reader=$!\n"
        "writers=\"\"\n"
        "for i in $(seq 1 20); do ( for p in $(seq 1 50); do \"$T\" notch update \"w$i\" --percent \"$p\" >/dev/null"
        " || echo \"w$i $p\" >> \"$1/failed\"; done ) & writers=\"$writers $!\"; done\n"
        "wait $writers; touch \"$1/stop\"; wait $reader\n"
        "[ ! -e \"$1/failed\" ] || { cat \"$1/failed\"; exit 1; }\n";
    // The script waits for the writers by their process ids, because a plain wait would also wait
    // for the reader, which stops only when the stop file appears. Failures go to a file, since
    // the exit status of the background loops is not looked at.
    std::ofstream(folder / "writers.sh") << script;
    const std::string command = "sh '" + (folder / "writers.sh").string() + "' '" + store.string() + "' '" TAVVAN_BINARY "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const nlohmann::json lines = file();
    ASSERT_EQ(lines.size(), 20u);
    for (const auto& line : lines) EXPECT_EQ(line["percent"], 50) << line["id"];
}

TEST_F(Notch, AWriteThatFailsIsSaidAndExitsOne) {
    // The folder has to exist before it can be mounted onto itself.
    fs::create_directories(store);
    std::string refusal;
    const int status = runInOwnMountNamespace(
        [&] {
            // Two steps are needed: the kernel ignores the read-only flag on the first bind and
            // takes it only on a remount. Taking away write permission would not do, as root is
            // not held back by it.
            if (::mount(store.c_str(), store.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, store.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return 10;
            const Ran ran = run({"start", "Backup"});
            // Each step returns its own number, so the status in a failed expectation tells
            // whether the mounts (10), the exit status (11) or the message (12) was wrong.
            if (ran.status != 1) return 11;
            if (ran.out != "could not write notch-activities.json: Read-only file system\n") return 12;
            return 0;
        },
        refusal);
    if (status == noMountNamespace) GTEST_SKIP() << refusal;
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace notchCommandTest
