/*
 * Checks how VantorConfig is read from a folder's config.json, which values apply without a usable
 * file, and how a configuration is written back as JSON. Fixture cases copy a file into a
 * TestFolder, load that folder and compare the result with expected lists or with
 * VantorConfig::defaults(). A missing or faulty file is expected to yield those defaults, not an
 * error. The last case uses the directory named by VantorStore::directory() and removes its file
 * again.
 */
#include "VantorCore/Config/VantorConfig.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantorConfigTest {

namespace fs = std::filesystem;

namespace {

const fs::path fixtures = fs::path(TAVRIN_FIXTURES) / "config";

// load() takes the folder, not the file, so the fixture is copied under the name it looks for.
// copy_file throws when the fixture does not exist; without that, a misspelt name would load as
// the defaults and let the fallback test pass.
VantorConfig loadFixture(const std::string& name) {
    TestFolder folder;
    fs::copy_file(fixtures / name, folder / "config.json");
    return VantorConfig::load(folder.path());
}

}  // namespace

TEST(VantorConfig, BuiltInConfiguration) {
    const VantorConfig& d = VantorConfig::defaults();
    EXPECT_EQ(d.agentCommands,
              (std::vector<std::string>{"claude", "codex", "gemini", "aider", "opencode", "goose", "cursor-agent", "amp",
                                        "qwen", "ollama", "llama-server", "claude-ios-sim", "agy", "copilot",
                                        "kiro-cli"}));
    EXPECT_EQ(d.agentArgumentMarkers,
              (std::vector<std::string>{"@anthropic-ai/claude-code", "claude-code/cli", "@openai/codex",
                                        "@google/gemini-cli", "aider-chat", "bin/aider", "@github/copilot"}));
    EXPECT_EQ(d.aiApps, (std::vector<std::string>{"Claude", "ChatGPT", "Codex", "Cursor", "LM Studio", "Ollama",
                                                  "Windsurf", "Perplexity", "Copilot", "Zed"}));
    EXPECT_EQ(d.neverSuggest,
              (std::vector<std::string>{"com.plorva.TavrinVantor", "com.apple.finder", "tavrin-kelvane"}));
    // Unset, which differs from a list that is present but empty.
    EXPECT_FALSE(d.projectRoots.has_value());
}

TEST(VantorConfig, UsableFilesLoadAsWritten) {
    VantorConfig full = loadFixture("full.json");
    EXPECT_EQ(full.agentCommands, (std::vector<std::string>{"claude", "mybot"}));
    EXPECT_EQ(full.agentArgumentMarkers, (std::vector<std::string>{"mybot-cli"}));
    EXPECT_EQ(full.aiApps, (std::vector<std::string>{"Claude", "My App"}));
    EXPECT_EQ(full.neverSuggest, (std::vector<std::string>{"org.example.editor"}));
    EXPECT_EQ(full.projectRoots, (std::vector<std::string>{"~/src", "/srv/projects"}));

    VantorConfig noRoots = loadFixture("no-project-roots.json");
    EXPECT_EQ(noRoots.agentCommands, (std::vector<std::string>{"mybot"}));
    // An empty list stays empty; the seven built-in markers are not filled in.
    EXPECT_TRUE(noRoots.agentArgumentMarkers.empty());
    // The defaults leave this unset too, so it is the "mybot" list above that proves the file was
    // used.
    EXPECT_FALSE(noRoots.projectRoots.has_value());
}

// A file wrong in any way gives the whole built-in configuration, never a merge.
TEST(VantorConfig, FaultyFilesFallBackWhole) {
    for (const char* name : {"no-never-suggest.json", "not-json.json", "number-in-list.json", "text-for-list.json",
                             "null-list.json", "wrong-project-roots.json", "top-level-array.json", "invalid-utf8.json",
                             "empty.json"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadFixture(name), VantorConfig::defaults());
    }
}

TEST(VantorConfig, MissingOrUnreadableFileFallsBack) {
    TestFolder folder;
    EXPECT_EQ(VantorConfig::load(folder.path()), VantorConfig::defaults());
    EXPECT_EQ(VantorConfig::load(folder / "no-such-folder"), VantorConfig::defaults());
    // A folder in the file's place: the name exists, but there is no text to read from it.
    fs::create_directory(folder / "config.json");
    EXPECT_EQ(VantorConfig::load(folder.path()), VantorConfig::defaults());
}

TEST(VantorConfig, ReadsTheFileAnewOnEveryCall) {
    TestFolder folder;
    EXPECT_EQ(VantorConfig::load(folder.path()), VantorConfig::defaults());
    fs::copy_file(fixtures / "full.json", folder / "config.json");
    // Same folder as the first load, so a result kept from that call would still be the defaults
    // and fail here.
    EXPECT_EQ(VantorConfig::load(folder.path()).agentCommands, (std::vector<std::string>{"claude", "mybot"}));
}

TEST(VantorConfig, EncodesProjectRootsOnlyWhenPresent) {
    VantorConfig config{.agentCommands = {"a"}, .agentArgumentMarkers = {}, .aiApps = {"B"}, .neverSuggest = {}, .projectRoots = {}};
    // The exact text fixes the form: keys in alphabetical order, no spaces, empty lists written as
    // [], and an unset projectRoots left out instead of written as null.
    EXPECT_EQ(Json::toJson(config, Json::Form::store),
              R"({"agentArgumentMarkers":[],"agentCommands":["a"],"aiApps":["B"],"neverSuggest":[]})");
    config.projectRoots = std::vector<std::string>{"~/src"};
    std::optional<std::string> text = Json::toJson(config, Json::Form::store);
    // Stops the test here if encoding failed, since the next line dereferences the optional.
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<VantorConfig>(*text, Json::Form::store), config);
}

TEST(VantorConfig, LoadsFromTheDataDirectory) {
    fs::path file = VantorStore::directory() / "config.json";
    fs::create_directories(file.parent_path());
    fs::copy_file(fixtures / "full.json", file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(VantorConfig::load(), loadFixture("full.json"));
    // Removing the file makes the next load show the fallback for the data directory as well.
    fs::remove(file);
    EXPECT_EQ(VantorConfig::load(), VantorConfig::defaults());
}

}  // namespace vantorConfigTest
