// The owner's pull requests through a stand-in `gh`: the answer's nodes turned into checks,
// gh's failures turned into the reading's error, and which checks want the owner's eye.

#include "ClaudeHome.hpp"
#include "TestFolder.hpp"

#include "VantorCore/Assistant/GitHubChecks.hpp"

#include <gtest/gtest.h>

namespace gitHubChecksTest {
namespace {

namespace fs = std::filesystem;
using State = PullRequestCheck::State;

std::string node(const std::string& fields) { return "{" + fields + "}"; }

// Builds one node whose title and URL end in the number, so pr(7, ...) gives "T7" and
// ".../pull/7". The rollup text is spliced in raw between the brackets of commits.nodes: an empty
// string makes a list of no commits, and two rollups joined by a comma make two commits.
std::string pr(int number, const std::string& rollup, const std::string& url = "https://github.com/o/t/pull/") {
    return node(R"("number":)" + std::to_string(number) + R"(,"title":"T)" + std::to_string(number) + R"(","url":")" + url +
                std::to_string(number) + R"(","isDraft":true,"repository":{"nameWithOwner":"o/t"},"commits":{"nodes":[)" +
                rollup + "]}");
}

std::string rollup(const std::string& state) { return R"({"commit":{"statusCheckRollup":{"state":")" + state + "\"}}}"; }

// The nodes go in as raw text, so the caller supplies the commas between them and can pass none at
// all, or something that is not an object.
std::string answer(const std::string& nodes) { return R"({"data":{"viewer":{"pullRequests":{"nodes":[)" + nodes + "]}}}}"; }

TEST(GitHubChecks, TheAnswersNodesBecomeChecksByTheirNewestCommit) {
    // ERROR counts as failed and EXPECTED as running. A state outside the known ones, here
    // NEUTRAL, gives none, and so do a null rollup and an empty list of commits.
    const std::pair<std::string, State> states[] = {
        {rollup("SUCCESS"), State::passed},  {rollup("FAILURE"), State::failed},
        {rollup("ERROR"), State::failed},    {rollup("PENDING"), State::running},
        {rollup("EXPECTED"), State::running}, {rollup("NEUTRAL"), State::none},
        {R"({"commit":{"statusCheckRollup":null}})", State::none}, {"", State::none},
        {rollup("FAILURE") + "," + rollup("SUCCESS"), State::passed},  // the last is the newest
    };
    for (const auto& [commits, state] : states) {
        auto checks = GitHubChecks::parse(answer(pr(7, commits)));
        ASSERT_TRUE(checks) << commits;
        ASSERT_EQ(checks->size(), 1u);
        EXPECT_EQ((*checks)[0], (PullRequestCheck{"o/t", 7, "T7", "https://github.com/o/t/pull/7", state})) << commits;
    }
    // Here the commits key is missing altogether, unlike the empty list in the table above. The
    // node is still kept, because only its state depends on the commits.
    const std::string withoutCommits =
        node(R"("number":1,"title":"x","url":"https://github.com/o/t/pull/1","repository":{"nameWithOwner":"o/t"})");
    EXPECT_EQ((*GitHubChecks::parse(answer(withoutCommits)))[0].state, State::none);
}

TEST(GitHubChecks, NodesLackingAFieldOrOffGitHubAreDroppedAndOtherShapesRefused) {
    // The good node comes first in each answer, so one check with number 1 shows that its bad
    // neighbour was dropped without taking the good one along.
    const std::string kept = pr(1, rollup("SUCCESS"));
    // Each row breaks one thing: the host, the scheme, a missing number, a number as text, a
    // fraction, a number too large, a repository that is no object. 12345678901234567890 would fit
    // an unsigned 64-bit integer but lies above the signed maximum of 9223372036854775807.
    const std::string dropped[] = {
        pr(2, rollup("SUCCESS"), "https://gitlab.com/o/t/pull/"),
        pr(3, rollup("SUCCESS"), "http://github.com/o/t/pull/"),
        node(R"("title":"x","url":"https://github.com/o/t/pull/4","repository":{"nameWithOwner":"o/t"})"),
        node(R"("number":"5","title":"x","url":"https://github.com/o/t/pull/5","repository":{"nameWithOwner":"o/t"})"),
        node(R"("number":6.5,"title":"x","url":"https://github.com/o/t/pull/6","repository":{"nameWithOwner":"o/t"})"),
        node(R"("number":12345678901234567890,"title":"x","url":"https://github.com/o/t/pull/7","repository":{"nameWithOwner":"o/t"})"),
        node(R"("number":8,"title":"x","url":"https://github.com/o/t/pull/8","repository":"o/t")"),
    };
    for (const std::string& other : dropped) {
        auto checks = GitHubChecks::parse(answer(kept + "," + other));
        ASSERT_TRUE(checks) << other;
        ASSERT_EQ(checks->size(), 1u) << other;
        EXPECT_EQ((*checks)[0].number, 1);
    }
    // A list without nodes is a successful reading of nothing, distinct from the refused shapes
    // below, which give no result at all.
    EXPECT_EQ(GitHubChecks::parse(answer("")), std::vector<PullRequestCheck>{});
    // A node that is not an object, the 3 here, refuses the whole answer, whereas an object
    // lacking a field is merely dropped.
    for (const std::string& other : {answer(kept + ",3"), std::string(R"({"data":{"viewer":null}})"),
                                     std::string(R"({"data":{"viewer":{"pullRequests":{"nodes":{}}}}})"),
                                     std::string("not json"), std::string("[]")})
        EXPECT_FALSE(GitHubChecks::parse(other)) << other;
}

TEST(GitHubChecks, AReadingCarriesGhsOutcome) {
    TestFolder folder;
    const Date now = Clock::fromSecondsSince1970(1'800'000'000);
    // Writes the script anew for each call and reads through it with a limit of 1, which is what
    // the "sleep 30" row runs into.
    auto gh = [&](const std::string& body) {
        const fs::path program = folder / "gh";
        claudeHome::write(program, "#!/bin/sh\n" + body + "\n", fs::perms(0755));
        return GitHubChecks::read(now, program.string(), 1);
    };
    EXPECT_EQ(GitHubChecks::read(now, std::nullopt), (GitHubChecks::Reading{{}, now, "no-gh"}));

    const std::string longLine(300, 'x');
    // A sign-in hint wins over the first line of output, as the first row shows. Otherwise the
    // first line that is not empty becomes the error: one of two spaces still counts, a vertical
    // tab ends a line, and 300 characters are cut to 120. Silence gives "gh failed", and a clean
    // exit with the wrong shape gives "unexpected answer".
    const std::pair<std::string, std::string> failures[] = {
        {"echo 'error connecting' >&2; echo 'try: gh auth login' >&2; exit 4", "signed-out"},
        {"echo 'HTTP 401: Bad credentials' >&2; exit 1", "signed-out"},
        {"exit 1", "gh failed"},
        {"printf '\\n\\r\\n  \\n' >&2; exit 1", "  "},
        {"echo " + longLine + " >&2; exit 1", std::string(120, 'x')},
        {"printf '\\n\\nfirst\\vsecond' >&2; exit 2", "first"},
        {"echo '{}'", "unexpected answer"},
        {"sleep 30", "timeout"},
    };
    for (const auto& [body, error] : failures) EXPECT_EQ(gh(body), (GitHubChecks::Reading{{}, now, error})) << body;

    // The script prints the answer only when its arguments begin with api graphql -f and a text
    // starting with query=query, so the size check below also guards the command line that is
    // built.
    const GitHubChecks::Reading read = gh("[ \"$1 $2 $3\" = 'api graphql -f' ] && case \"$4\" in query=query*) echo '" +
                                          answer(pr(42, rollup("FAILURE"))) + "';; esac");
    ASSERT_EQ(read.checks.size(), 1u);
    EXPECT_EQ(read.checks[0].id(), "o/t#42");
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.at, now);
    EXPECT_EQ(GitHubChecks::read(now, (folder / "none").string()).error, "cannot start " + (folder / "none").string());
}

TEST(GitHubChecks, AttentionListsFailedThenRunning) {
    auto check = [](const char* name, State state) { return PullRequestCheck{"o/t", 1, name, "", state}; };
    // B runs and stands before the failed C and E, so the expected C, E, B shows both the grouping
    // and that the order within a group is kept.
    const std::vector<PullRequestCheck> all = {check("A", State::passed), check("B", State::running),
                                               check("C", State::failed), check("D", State::none),
                                               check("E", State::failed)};
    std::vector<std::string> titles;
    for (const PullRequestCheck& c : GitHubChecks::attention(all)) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"C", "E", "B"}));
}

TEST(GitHubChecks, ACheckTravelsAsAnObjectWithItsStateByName) {
    const PullRequestCheck check{"owner/tool", 42, "Fix", "https://github.com/owner/tool/pull/42", State::running};
    Json::Writer writer(Json::Form::agent);
    Json::encode(writer, check);
    const std::string text = *writer.finish();
    EXPECT_EQ(text, R"({"number":42,"repository":"owner/tool","state":"running","title":"Fix","url":"https://github.com/owner/tool/pull/42"})");
    // Reading the text back shows that the state's name leads to the same enumerator it was
    // written from.
    PullRequestCheck back;
    Json::decode(Json::Value::parse(text, Json::Form::agent), back);
    EXPECT_EQ(back, check);
}

}  // namespace
}  // namespace gitHubChecksTest
