#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Quota/AIQuotaHistory.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace quotaReaderTest {
namespace {

namespace fs = std::filesystem;
using Kind = AIQuota::Window::Kind;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

constexpr double t0 = 1767600000;

// In the raw string \n is a JSON escape, so the two usage lines appear only once the envelope is
// decoded. They leave 88 and 60.
const std::string claudeAnswer =
    R"({"type":"result","is_error":false,"result":"Current session: 12% used\nCurrent week (all models): 40% used"})";

// Stand-ins for the tools, the Codex folder and the clock, counting what is asked.
class Fakes {
public:
    // Tools found missing are remembered for the whole process. Without this, a miss in one test
    // would suppress the lookup in the next.
    Fakes() { AIQuotaReader::absent().at.clear(); }

    std::map<std::string, std::string> installed;                    // tool → path
    std::map<std::string, std::optional<AIQuotaReader::RunOutput>> answers;  // path → outcome
    // One entry per run, in order: the path, the arguments and the timeout in whole seconds.
    std::vector<std::string> ran;
    int lookups = 0;
    double clock = t0;
    // A folder that does not exist, so Codex counts as absent until a test sets another.
    fs::path codex = "/nonexistent/codex/sessions";

    // The functions capture this, so the Fakes must outlive the Sources. They read its members
    // when called, so a later change of clock or answers takes effect.
    AIQuotaReader::Sources sources() {
        return AIQuotaReader::Sources{
            [this](const std::string& path, const std::vector<std::string>& arguments, double timeout) {
                std::string call = path;
                for (const std::string& argument : arguments) call += " " + argument;
                ran.push_back(call + " (" + std::to_string(static_cast<int>(timeout)) + " s)");
                // A path without an entry gives an empty optional, the same as a tool that did not
                // answer in time.
                return answers[path];
            },
            [this](const std::string& tool) -> std::optional<std::string> {
                // Counted before the search, so a lookup that finds nothing counts too.
                ++lookups;
                const auto found = installed.find(tool);
                if (found == installed.end()) return std::nullopt;
                return found->second;
            },
            codex,
            [this] { return at(clock); },
        };
    }
};

class QuotaReader : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty store.
    TestFolder folder;
    fs::path store() const { return folder / "store"; }
    AIQuota stored() const { return AIQuotaReader::load(store()); }
    // Writes the cache directly, past the lock and the history, to set up what an earlier refresh
    // would have left.
    void store(const AIQuota& quota) const { writeJSON(quota, AIQuotaReader::url(store())); }
    AIQuota refresh(Fakes& fakes, std::vector<std::string> only, double maxAge = 300) const {
        return AIQuotaReader::refreshIfStale(maxAge, only, fakes.sources(), store());
    }
};

TEST_F(QuotaReader, AClaudeReadingIsStoredInStoreFormAndRecorded) {
    Fakes fakes;
    fakes.installed["claude"] = "/t/claude";
    fakes.answers["/t/claude"] = AIQuotaReader::RunOutput{0, claudeAnswer};
    const AIQuota quota = refresh(fakes, {"claude"});
    // The arguments and the 40 s limit are part of what is checked: another flag or timeout fails
    // here.
    EXPECT_EQ(fakes.ran, (std::vector<std::string>{
                             "/t/claude -p /usage --output-format json --no-session-persistence (40 s)"}));
    const AIQuota expected{{AIQuota::Provider{"claude",
                                              {AIQuota::Window(Kind::fiveHour, std::nullopt, 88),
                                               AIQuota::Window(Kind::week, std::nullopt, 60)},
                                              at(t0), std::nullopt, at(t0)}}};
    EXPECT_EQ(quota, expected);
    // Fields without a value, such as error, model and reset time, are left out of the stored
    // text.
    EXPECT_EQ(Files::read(AIQuotaReader::url(store())),
              R"({"providers":[{"id":"claude","readAt":"2026-01-05T08:00:00Z","triedAt":"2026-01-05T08:00:00Z",)"
              R"("windows":[{"kind":"fiveHour","remaining":88},{"kind":"week","remaining":60}]}]})");
    EXPECT_EQ(AIQuotaHistory::load(AIQuotaReader::historyURL(store())).size(), 2u);

    // Within the age limit nothing runs and nothing is written, across processes too.
    const auto written = fs::last_write_time(AIQuotaReader::url(store()));
    // One second short of the age limit the entry is still fresh; at exactly 300 s it is due.
    fakes.clock = t0 + 299;
    EXPECT_EQ(refresh(fakes, {"claude"}), expected);
    EXPECT_EQ(fakes.ran.size(), 1u);
    fakes.clock = t0 + 300;
    fakes.answers["/t/claude"] = AIQuotaReader::RunOutput{1, "boom"};
    const AIQuota failed = refresh(fakes, {"claude"});
    EXPECT_EQ(fakes.ran.size(), 2u);
    ASSERT_EQ(failed.providers.size(), 1u);
    // A failed attempt keeps the last good windows and their time. Only the error and triedAt
    // change, so old numbers stay visible with their true age.
    EXPECT_EQ(failed.providers[0].windows, expected.providers[0].windows);
    EXPECT_EQ(failed.providers[0].readAt, at(t0));
    EXPECT_EQ(failed.providers[0].error, "claude exited 1");
    EXPECT_EQ(failed.providers[0].triedAt, at(t0 + 300));
    // The failure is written too. Its triedAt is what keeps the next refresh from running the tool
    // again at once.
    EXPECT_NE(fs::last_write_time(AIQuotaReader::url(store())), written);
    EXPECT_EQ(AIQuotaHistory::load(AIQuotaReader::historyURL(store())).size(), 2u);  // a failure is not recorded
}

TEST_F(QuotaReader, ErrorTextsOfEachStep) {
    struct Case {
        const char* id;
        bool installed;
        // Empty stands for a tool that ran out of time.
        std::optional<AIQuotaReader::RunOutput> answer;
        const char* error;
    };
    // The exit code is judged before the output. The last row holds a byte that is not valid
    // UTF-8, which must end in an ordinary error text.
    const Case cases[] = {
        {"claude", true, std::nullopt, "claude did not answer in 40 s"},
        {"claude", true, AIQuotaReader::RunOutput{3, ""}, "claude exited 3"},
        {"claude", true, AIQuotaReader::RunOutput{0, "Current session: 1% used"}, "not JSON"},
        {"claude", true, AIQuotaReader::RunOutput{0, R"({"is_error":true})"}, "claude reported an error"},
        {"claude", true, AIQuotaReader::RunOutput{0, R"({"result":""})"}, "no result"},
        {"claude", true, AIQuotaReader::RunOutput{0, R"({"result":"hello"})"}, "no usage lines in the answer"},
        {"agy", true, std::nullopt, "agy did not answer in 40 s"},
        {"agy", true, AIQuotaReader::RunOutput{2, ""}, "agy exited 2"},
        {"agy", true, AIQuotaReader::RunOutput{0, "a\tb\t\xff%"}, "no limit lines in the answer"},
    };
    for (const Case& c : cases) {
        Fakes fakes;
        fakes.installed[c.id] = "/t/tool";
        fakes.answers["/t/tool"] = c.answer;
        // With nullptr there is no earlier entry to fall back on, so a failure gives an entry with
        // an error and triedAt but no windows and no readAt.
        const std::optional<AIQuota::Provider> read = AIQuotaReader::read(c.id, nullptr, fakes.sources());
        ASSERT_TRUE(read) << c.error;
        EXPECT_EQ(read->error, c.error);
        EXPECT_TRUE(read->windows.empty());
        EXPECT_EQ(read->readAt, std::nullopt);
        EXPECT_EQ(read->triedAt, at(t0));
    }

    Fakes fakes;
    // An earlier entry decides how a missing tool is reported: without one there is no provider at
    // all, with one the old entry is kept and gains an error.
    const AIQuota::Provider before{"codex", {AIQuota::Window(Kind::week, std::nullopt, 5)}, at(t0 - 600)};
    EXPECT_EQ(AIQuotaReader::read("claude", nullptr, fakes.sources()), std::nullopt);
    EXPECT_EQ(AIQuotaReader::read("agy", nullptr, fakes.sources()), std::nullopt);
    EXPECT_EQ(AIQuotaReader::read("codex", nullptr, fakes.sources()), std::nullopt);
    EXPECT_EQ(AIQuotaReader::read("claude", &before, fakes.sources())->error, "claude is not found");
    EXPECT_EQ(AIQuotaReader::read("agy", &before, fakes.sources())->error, "agy is not found");
    const auto codex = AIQuotaReader::read("codex", &before, fakes.sources());
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->error, "Codex's sessions folder is not found");
    EXPECT_EQ(codex->windows, before.windows);
    EXPECT_EQ(codex->readAt, before.readAt);
    TestFolder sessions;
    // The folder now exists but is empty, which gives a different error from a missing folder.
    fakes.codex = sessions.path();
    EXPECT_EQ(AIQuotaReader::read("codex", &before, fakes.sources())->error, "no rate limits in Codex's recent sessions");
    // An unknown id gives nothing, even with an earlier entry.
    EXPECT_EQ(AIQuotaReader::read("other", &before, fakes.sources()), std::nullopt);
}

TEST_F(QuotaReader, AMissingToolIsLookedForOncePerProcessAndAge) {
    Fakes fakes;
    EXPECT_TRUE(refresh(fakes, {"claude", "agy", "codex"}).providers.empty());
    // Only claude and agy are looked up; Codex is read from its folder, not run as a tool.
    EXPECT_EQ(fakes.lookups, 2);
    EXPECT_FALSE(fs::exists(AIQuotaReader::url(store())));
    // A miss is remembered as long as a reading: at 299 s nothing is looked up, and the next
    // second makes 300 and a new lookup.
    fakes.clock += 299;
    refresh(fakes, {"claude", "agy"});
    EXPECT_EQ(fakes.lookups, 2);
    fakes.clock += 1;
    refresh(fakes, {"claude"});
    EXPECT_EQ(fakes.lookups, 3);
    // A new process has an empty table and looks again at once.
    Fakes another;
    // The same time as before, so the new lookup comes from the emptied table and not from age.
    another.clock = fakes.clock;
    refresh(another, {"claude"});
    EXPECT_EQ(another.lookups, 1);
}

TEST_F(QuotaReader, OrderDuplicatesAndForeignIds) {
    // With a limit of 300 s the entries tried at t0 - 1000 are due and those of t0 are not. The
    // two claude entries disagree, and the first one decides.
    store(AIQuota{{AIQuota::Provider{"agy", {}, std::nullopt, std::nullopt, at(t0)},
                   AIQuota::Provider{"mystery", {}, std::nullopt, std::nullopt, at(t0)},
                   AIQuota::Provider{"claude", {}, at(t0 - 1000), std::nullopt, at(t0 - 1000)},
                   AIQuota::Provider{"claude", {}, std::nullopt, std::nullopt, at(t0)},
                   AIQuota::Provider{"gone", {}, std::nullopt, std::nullopt, at(t0 - 1000)}}});
    Fakes fakes;
    fakes.installed["claude"] = "/t/claude";
    fakes.answers["/t/claude"] = AIQuotaReader::RunOutput{0, claudeAnswer};
    const AIQuota quota = refresh(fakes, {"claude", "gone", "agy"});
    std::vector<std::string> ids;
    for (const AIQuota::Provider& provider : quota.providers) ids.push_back(provider.id);
    // claude read once (the first entry is due), "gone" dropped, agy not due; the known
    // ids come first in their order, the unknown one keeps its place after them.
    EXPECT_EQ(ids, (std::vector<std::string>{"claude", "agy", "mystery"}));
    EXPECT_EQ(fakes.ran.size(), 1u);
    // What a refresh returns is also what it stored, order included.
    EXPECT_EQ(stored(), quota);
    fakes.clock += 10;
    // An id the reader does not know is neither run nor looked up; the one lookup was claude's in
    // the first refresh.
    refresh(fakes, {"gone"});
    EXPECT_EQ(fakes.ran.size(), 1u);
    EXPECT_EQ(fakes.lookups, 1);
}

TEST_F(QuotaReader, NothingDueOrTheLockTakenAnswersFromTheCache) {
    const AIQuota cached{{AIQuota::Provider{"claude", {AIQuota::Window(Kind::week, std::nullopt, 7)}, at(t0 - 900),
                                            std::nullopt, at(t0 - 900)}}};
    store(cached);
    Fakes fakes;
    fakes.installed["claude"] = "/t/claude";
    EXPECT_EQ(refresh(fakes, {}), cached);
    // With nothing due the lock is not even taken, so its file never appears.
    EXPECT_FALSE(fs::exists(AIQuotaReader::lockURL(store())));
    {
        // Held until the end of this block, as another process would hold it. The refresh must
        // neither wait nor read, but return the cache at once.
        const Files::FileLock held = Files::FileLock::acquire(AIQuotaReader::lockURL(store()));
        EXPECT_EQ(refresh(fakes, {"claude"}), cached);
        EXPECT_TRUE(fakes.ran.empty());
        EXPECT_EQ(fakes.lookups, 0);
    }
    // Due when first asked, but another process read it before the lock was taken: under
    // the lock nothing is due any more, nothing runs and the file is not rewritten.
    const auto written = fs::last_write_time(AIQuotaReader::url(store()));
    AIQuotaReader::Sources racing = fakes.sources();
    int asked = 0;
    // The first call sees the entry at 900 s old and due, the second at 100 s old and fresh.
    // Moving the clock back has the same effect as another process storing a newer reading in
    // between.
    racing.now = [&asked] { return at(++asked == 1 ? t0 : t0 - 800); };
    EXPECT_EQ(AIQuotaReader::refreshIfStale(300, {"claude"}, racing, store()), cached);
    // The age is judged twice, once before the lock and once under it. Without the second check
    // two processes could run the same tool one after the other.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(fakes.ran.empty());
    EXPECT_EQ(fs::last_write_time(AIQuotaReader::url(store())), written);
}

TEST_F(QuotaReader, AnUndecodableCacheIsSetAsideBeforeItIsReplaced) {
    fs::create_directories(store());
    // "month" is no known kind, and one bad window makes the whole cache undecodable.
    std::ofstream(AIQuotaReader::url(store())) << R"({"providers":[{"id":"claude","windows":[{"kind":"month"}]}]})";
    Fakes fakes;
    // Loading gives an empty quota and does not throw, so the refresh below treats claude as never
    // read.
    EXPECT_TRUE(AIQuotaReader::load(store()).providers.empty());
    fakes.installed["claude"] = "/t/claude";
    fakes.answers["/t/claude"] = AIQuotaReader::RunOutput{0, claudeAnswer};
    EXPECT_EQ(refresh(fakes, {"claude"}).providers.size(), 1u);
    int aside = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(store()))
        if (entry.path().filename().string().starts_with("quota.json.bad-")) ++aside;
    // Exactly one copy is set aside, and the new cache then loads normally.
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(stored().providers.size(), 1u);
}

}  // namespace
}  // namespace quotaReaderTest
