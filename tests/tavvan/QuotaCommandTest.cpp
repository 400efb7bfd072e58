/*
 * Runs the `quota` command as a child process in a scratch home and checks its text, its JSON and
 * the files it leaves in the store. Shell scripts stand in for the claude and agy tools: each
 * prints a canned answer and notes how it was called, so a test can tell a fresh reading from a
 * cached one by counting calls. Codex has no tool here, and its numbers come from a session log
 * written with a chosen age. A test first sets up the home, log, cache or lock, then runs the
 * command, then reads the output and the notes.
 */
#include "ChildProcess.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace quotaCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;
using Kind = AIQuota::Window::Kind;

// The `\n` stays two characters here and in the script, and becomes a line break only when the
// JSON is read. The figures are percent used, so 12 is reported as 88% left and 40 as 60% left.
const std::string claudeAnswer =
    R"({"type":"result","is_error":false,"result":"Current session: 12% used\nCurrent week (model-with-a-very-long-scope-name): 40% used"})";
// These tab-separated figures are percent remaining and are reported unchanged. The first reset,
// 17:00 UTC, is 1767632400 in the expected output; the second line has no reset, so its row shows
// none.
const std::string agyAnswer = "model-a\t5 hour quota remaining\t72%\t2026-01-05T17:00:00Z\nmodel-b\tWeekly remaining\t40%\n";
constexpr long long farReset = 4102444800;  // 2100-01-01T00:00:00Z

// Whole seconds, so that times derived from it can be written as integers and matched exactly in
// the JSON.
long long wholeNow() { return static_cast<long long>(std::floor(Clock::secondsSince1970(Clock::now()))); }

// "Mon 18:00" for a time in Berlin, worked out with the C library as the reference.
std::string berlin(long long seconds) {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const std::time_t time = seconds;
    std::tm parts{};
    ::localtime_r(&time, &parts);
    char text[32];
    // strftime returns the number of characters written, which becomes the string's length.
    // 1767632400 is 17:00 UTC and gives "Mon 18:00", as Berlin is one hour ahead in January.
    return std::string(text, std::strftime(text, sizeof text, "%a %H:%M", &parts));
}

// Labels take exactly 30 columns: "5 h" gets 27 spaces, while the 40 characters of "week
// (model-with-a-very-long-scope-name)" are cut to "week (model-with-a-very-long-s".
std::string row(const std::string& label, const std::string& state) {
    std::string padded = label.substr(0, 30);
    padded.resize(30, ' ');
    return "  " + padded + " " + state + "\n";
}

// A home with fake claude and agy in ~/.local/bin that note each call, a Codex sessions
// tree and a data directory, and the tool run there with a fixed zone and locale.
class QuotaHome {
public:
    QuotaHome() {
        fs::create_directories(store());
        tool("claude", claudeAnswer);
        tool("agy", agyAnswer);
    }

    fs::path home() const { return folder_ / "home"; }
    fs::path store() const { return folder_ / "store"; }
    fs::path notes() const { return folder_ / "notes"; }

    // The tool `name` printing `answer` after noting its arguments, working folder,
    // ANTHROPIC_ variables and standard input; `extra` runs before it answers.
    void tool(const std::string& name, const std::string& answer, const std::string& extra = "") const {
        const fs::path path = home() / ".local/bin" / name;
        fs::create_directories(path.parent_path());
        fs::create_directories(notes());
        const std::string note = (notes() / name).string();
        // Calls are appended, so they add up over several runs, while the other notes keep only
        // the latest run. `cat` returns only at end of file, so a standard input left open would
        // hang the script. The answer sits in single quotes and must not contain one; `%s` keeps
        // its backslashes as they are.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "echo \"$@\" >> '" << note << ".calls'\n"
                            << "pwd > '" << note << ".pwd'\n"
                            << "env | grep '^ANTHROPIC' > '" << note << ".env'\n"
                            << "cat > '" << note << ".stdin'\n"
                            << extra << "\n"
                            << "printf '%s' '" << answer << "'\n";
        // A newly written file is not executable, so without this the fake could not be started.
        fs::permissions(path, fs::perms::owner_all);
    }

    // Each run adds one line. A tool that never ran has no file, and the count is then 0.
    int calls(const std::string& name) const {
        std::ifstream in(notes() / (name + ".calls"));
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    // A Codex log whose reading was taken `age` seconds ago; its five-hour window reset
    // 30 seconds ago, after that reading.
    long long codexLog(long long age) const {
        const long long now = wholeNow();
        const fs::path file = home() / ".codex/sessions/2026/01/05/rollout.jsonl";
        fs::create_directories(file.parent_path());
        // 300 minutes is the five-hour window and 10080 (7 × 24 × 60) the week. The weekly 61.5%
        // used leaves 38.5, which the command reports as 39.
        std::ofstream(file) << "{\"timestamp\":\"" << IsoDate::format(Clock::fromSecondsSince1970(double(now - age)))
                            << R"(","payload":{"rate_limits":{"primary":{"used_percent":25,"window_minutes":300,"resets_at":)"
                            << now - 30 << R"(},"secondary":{"used_percent":61.5,"window_minutes":10080,"resets_at":)"
                            << farReset << "}}}}\n";
        return now;
    }

    tavvantest::Ran run(const std::vector<std::string>& arguments) const {
        std::vector<std::string> withWord{"quota"};
        withWord.insert(withWord.end(), arguments.begin(), arguments.end());
        // PATH leaves out ~/.local/bin, so the command has to find the fakes through HOME. The
        // ANTHROPIC_ variables are set so that the fake's note can show whether they reach the
        // tool.
        return runTavvan(withWord, {{"HOME", home().string()},
                                    {"TAVVAN_STORE_DIR", store().string()},
                                    {"PATH", "/usr/bin:/bin"},
                                    {"TZ", "Europe/Berlin"},
                                    {"LC_ALL", "en_US.UTF-8"},
                                    {"ANTHROPIC_API_KEY", "sk-secret"},
                                    {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9"}});
    }

private:
    TestFolder folder_;
};

TEST(QuotaCommand, ReportsEveryProviderAsTextThenAsJSONFromTheCache) {
    QuotaHome home;
    // An age of 90 seconds shows as 1 minute, with 30 seconds to spare before it would become 2.
    const long long now = home.codexLog(90);
    const auto text = home.run({});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, "Claude: read 0 min ago\n" + row("5 h", "88% left") +
                            row("week (model-with-a-very-long-scope-name)", "60% left") +
                            "Codex: read 1 min ago\n" +
                            row("5 h", "reset since, not read again · resets " + berlin(now - 30)) +
                            row("week", "39% left · resets " + berlin(farReset)) +
                            "Gemini: read 0 min ago\n" +
                            row("5 h", "72% left · resets " + berlin(1767632400)) +
                            row("week (model-b)", "40% left"));
    EXPECT_EQ(home.calls("claude"), 1);
    EXPECT_EQ(home.calls("agy"), 1);

    // Both files are in the store's form.
    const AIQuota stored = AIQuotaReader::load(home.store());
    ASSERT_EQ(stored.providers.size(), 3u);
    // Writing the loaded value again must give the same bytes, so the file has to be in exactly
    // the form the store writes.
    EXPECT_EQ(Files::read(AIQuotaReader::url(home.store())), Json::toJson(stored, Json::Form::store));
    const auto history = Files::read(AIQuotaReader::historyURL(home.store()));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->front(), '[');
    EXPECT_NE(history->find(R"("key":"codex|week|")"), std::string::npos);
    EXPECT_EQ(history->back(), ']');

    // A second call within five minutes runs no tool.
    const auto json = home.run({"--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(home.calls("claude"), 1);
    EXPECT_EQ(home.calls("agy"), 1);
    // The moment the command read claude and agy is known only from the stored file, so the
    // expected times come from there. Index 0 is claude and 2 is agy; Codex's time follows from
    // the log.
    const auto read = [&](int index) {
        return std::to_string(static_cast<long long>(Clock::secondsSince1970(*stored.providers[index].readAt)));
    };
    EXPECT_EQ(json.out, R"([
  {
    "age_minutes": 0,
    "provider": "claude",
    "read": )" + read(0) + R"(,
    "windows": [
      {
        "remaining_percent": 88,
        "window": "5h"
      },
      {
        "remaining_percent": 60,
        "scope": "model-with-a-very-long-scope-name",
        "window": "week"
      }
    ]
  },
  {
    "age_minutes": 1,
    "provider": "codex",
    "read": )" + std::to_string(now - 90) + R"(,
    "windows": [
      {
        "needs_refresh": true,
        "resets": )" + std::to_string(now - 30) + R"(,
        "window": "5h"
      },
      {
        "remaining_percent": 39,
        "resets": 4102444800,
        "window": "week"
      }
    ]
  },
  {
    "age_minutes": 0,
    "provider": "agy",
    "read": )" + read(2) + R"(,
    "windows": [
      {
        "remaining_percent": 72,
        "resets": 1767632400,
        "window": "5h"
      },
      {
        "remaining_percent": 40,
        "scope": "model-b",
        "window": "week"
      }
    ]
  }
]
)");

    // Naming providers picks them; other words are ignored.
    const auto codex = home.run({"--cached", "codex"});
    EXPECT_EQ(codex.out.substr(0, codex.out.find('\n')), "Codex: read 1 min ago");
    // "Gemini" is only the heading and the provider's word is agy, so nothing is picked and all
    // three are reported.
    EXPECT_EQ(home.run({"Gemini", "--cached"}).out, text.out);
}

TEST(QuotaCommand, TheToolRunsCleanInItsOwnFolderAndReadsEndOfFile) {
    QuotaHome home;
    EXPECT_EQ(home.run({"claude"}).status, 0);
    EXPECT_EQ(Files::read(home.notes() / "claude.calls"), "-p /usage --output-format json --no-session-persistence\n");
    EXPECT_EQ(Files::read(home.notes() / "claude.pwd"), (home.store() / "quota-run").string() + "\n");
    // The run was given two such variables, so an empty note means they were removed before the
    // tool started.
    EXPECT_EQ(Files::read(home.notes() / "claude.env"), "");
    EXPECT_EQ(Files::read(home.notes() / "claude.stdin"), "");
    EXPECT_EQ(home.calls("agy"), 0);
}

TEST(QuotaCommand, CachedOrLockedRunsNoTool) {
    QuotaHome home;
    EXPECT_EQ(home.run({"--cached"}).out, "No reading yet: none of claude, agy or Codex's session files was found.\n");
    EXPECT_EQ(home.run({"--json", "--cached"}).out, "[]\n");
    EXPECT_EQ(home.calls("claude") + home.calls("agy"), 0);

    // A reading long due, but another process holds the lock: the cache, at once.
    writeJSON(AIQuota{{AIQuota::Provider{"claude", {AIQuota::Window(Kind::fiveHour, std::nullopt, 5)},
                                         Clock::now() - std::chrono::hours(2), "claude exited 1",
                                         Clock::now() - std::chrono::hours(2)}}},
              AIQuotaReader::url(home.store()));
    // Has to stay in scope until the command has run, or the command could take the lock itself.
    const Files::FileLock held = Files::FileLock::acquire(AIQuotaReader::lockURL(home.store()));
    EXPECT_EQ(home.run({"claude"}).out, "Claude: read 120 min ago · last try failed: claude exited 1\n" + row("5 h", "5% left"));
    EXPECT_EQ(home.calls("claude"), 0);
}

TEST(QuotaCommand, AToolThatLeavesAProgramHoldingItsOutputLeavesNothingRunning) {
    QuotaHome home;
    const fs::path pid = home.notes() / "left.pid";
    // The background `sleep` inherits the script's standard output and keeps it open after the
    // script ends.
    home.tool("claude", claudeAnswer, "sleep 60 & echo $! > '" + pid.string() + "'");
    const auto ran = home.run({"claude"});
    // The script did print a valid answer, yet the run is recorded as a failed try.
    EXPECT_EQ(ran.out, "Claude: never read · last try failed: not JSON\n");
    std::ifstream in(pid);
    pid_t left = 0;
    in >> left;
    // `left` is 0 when the note is missing or empty, so this shows that the `sleep` was really
    // started before its end is checked.
    ASSERT_GT(left, 0);
    EXPECT_TRUE(stopsRunning(left, 1));
}

}  // namespace
}  // namespace quotaCommandTest
