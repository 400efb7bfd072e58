// tavvan move and the move tools of the tool server, over a scratch records file and a
// data directory of the test's own: what is offered, what was moved, agents' proposals
// and the owner's answer read back.

#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "tavvan/MCPTools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace moveCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;

// The listing without its "disk: " lines: the disks are this machine's, whatever is
// plugged in or mounted while the test runs.
std::string withoutDisks(const std::string& listing) {
    // Goes through the listing line by line and keeps every line without the prefix, its newline
    // included, so that the rest can be compared byte for byte. An empty listing gives an empty
    // string.
    std::string kept;
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = listing.find('\n', start);
        // Here end becomes the start of the next line: with a newline at index 7 it is 8. A last
        // line without a newline ends at the listing's size, which also ends the loop.
        end = end == std::string::npos ? listing.size() : end + 1;
        if (listing.compare(start, 6, "disk: ") != 0) kept.append(listing, start, end - start);
        start = end;
    }
    return kept;
}

TEST(MoveCommand, ListsMovedFoldersAndSaysNothingMoved) {
    TestFolder folder;
    // Test and tool have to name the same file: saveRecords runs in this process, which gets the
    // path through setenv, and the child gets it in env.
    const fs::path records = folder / "relocations.json";
    ::setenv("TAVRIN_RELOCATIONS_FILE", records.c_str(), 1);
    // The npm and yarn destinations exist while pip's does not, and only pip is expected as not
    // connected.
    fs::create_directories(folder / "disk/npm");
    fs::create_directories(folder / "disk/yarn");
    // Sizes print in binary units: 3 << 30 as 3.0 GB, 1610612736 (1.5 × 2^30) as 1.5 GB, and 60 <<
    // 20, below one GB, as 60 MB. Without LL, 3 << 30 would not fit a 32-bit int.
    Relocation::saveRecords({{"npm-cache", "npm cache", (folder / "home/.npm").string(), (folder / "disk/npm").string(), "Archive",
                              3LL << 30, Clock::now(), true, false},
                             {"pip-cache", "pip cache", (folder / "home/.cache/pip").string(), "/nowhere/pip", "Gone",
                              1610612736, Clock::now(), true, true},
                             {"yarn-cache", "yarn cache", (folder / "home/.cache/yarn").string(),
                              (folder / "disk/yarn").string(), "Archive", 60LL << 20, Clock::now(), true, false}});
    const std::map<std::string, std::string> env{{"HOME", (folder / "home").string()},
                                                 {"TAVRIN_RELOCATIONS_FILE", records.string()},
                                                 {"TAVVAN_STORE_DIR", (folder / "store").string()}};
    const auto text = runTavvan({"move"}, env);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(withoutDisks(text.out), "No folders to move.\nmoved: npm cache → Archive (3.0 GB)\nmoved: pip cache → Gone (1.5 GB) — disk not connected\n"
                                              "moved: yarn cache → Archive (60 MB)\n"
                        "Nothing was moved; moving happens in Tavrin Kelvane → Внешний диск.\n");
    const auto json = runTavvan({"move", "--json"}, env);
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line";
    EXPECT_NE(json.out.find("\"disk_connected\":false,\"gb\":1.5"), std::string::npos) << json.out;
}

TEST(MoveTools, AProposalIsFiledAndItsAnswerReadBack) {
    // The empty id is dropped rather than refused: the answer below lists two asked ids, not
    // three.
    auto filed = MCPTools::suggestMove({{"items", {"npm-cache", "", "pip-cache"}}, {"reason", "место"}});
    ASSERT_FALSE(filed.isError) << filed.text;
    const std::string id = nlohmann::json::parse(filed.text)["id"];
    // The whole text can be compared because nlohmann::json keeps object keys sorted: asked, id,
    // moved, status.
    EXPECT_EQ(MCPTools::moveResult({{"id", id}}).text,
              "{\"asked\":[\"npm-cache\",\"pip-cache\"],\"id\":\"" + id + "\",\"moved\":[],\"status\":\"pending\"}");

    Relocation::Suggestion answered = *Relocation::suggestion(id);
    answered.status = "answered";
    // Only one of the two asked ids is moved, so the answer has to report what was moved apart
    // from what was asked.
    answered.moved = {"npm-cache"};
    answered.answeredAt = Clock::now();
    Relocation::resolve(answered);
    EXPECT_NE(MCPTools::moveResult({{"id", id}}).text.find("\"moved\":[\"npm-cache\"],\"status\":\"answered\""), std::string::npos);

    // A list of nothing but empty ids counts as no items, and one unknown id refuses the whole
    // call even beside a known one.
    const std::vector<std::pair<nlohmann::json, std::string>> refused{
        {{{"items", {""}}}, "items is required: ids from move_preview"},
        {{{"items", {"npm-cache", "Library"}}}, "Unknown item ids: Library. Use ids from move_preview."},
    };
    for (const auto& [arguments, text] : refused) {
        auto answer = MCPTools::suggestMove(arguments);
        EXPECT_TRUE(answer.isError);
        EXPECT_EQ(answer.text, text);
    }
    // The first proposal is answered and the refused calls filed nothing, so none is left pending.
    EXPECT_EQ(Relocation::pendingSuggestions().size(), 0u);
    for (const char* id : {"../moves", "never"}) EXPECT_EQ(MCPTools::moveResult({{"id", id}}).text, "Unknown move id");
}

}  // namespace
}  // namespace moveCommandTest
