/*
 * Pins down how RunnersConfig is saved to runners-config.json and read back, and when the result
 * counts as active. One test inspects the bytes and mode that save() leaves, the others feed
 * load() files it must refuse or accept. They meet only through that file in the directory
 * RemoteIdentity names, and the second test needs it absent at its start.
 */
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace runnersConfigTest {
namespace {

// Bypasses save() so that malformed text can reach load(). The temporary stream closes at the end
// of its statement, so the text is on disk before the caller loads it.
void write(const std::string& text) {
    RemoteIdentity::ensureDirectory();
    std::ofstream(RemoteIdentity::path("runners-config.json")) << text;
}

TEST(RunnersConfig, WritesPrettySortedPrivateJsonWithPaddedKeys) {
    RunnersConfig config;
    config.enabled = true;
    // The runner with an address comes first because the order checks below compare first
    // occurrences in the text.
    config.runners = {{"m-2", "Mini", {std::string(32, '\x01')}, "127.0.0.1:4100"},
                      {"m-1", "Studio", {std::string(32, '\xfe')}, std::nullopt}};
    config.save();

    std::filesystem::path file = RemoteIdentity::path("runners-config.json");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text = Files::read(file).value_or("");
    EXPECT_NE(text.find('\n'), std::string::npos) << text;
    EXPECT_LT(text.find("\"enabled\""), text.find("\"runners\""));
    EXPECT_LT(text.find("\"address\""), text.find("\"key\""));
    EXPECT_LT(text.find("\"key\""), text.find("\"macID\""));
    EXPECT_LT(text.find("\"macID\""), text.find("\"name\""));
    EXPECT_EQ(text.find("\"address\""), text.rfind("\"address\""));  // only where one is set
    // 32 bytes of 0x01 encode to 44 characters, the last one padding.
    EXPECT_NE(text.find("\"AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=\""), std::string::npos) << text;
    EXPECT_EQ(RunnersConfig::load(), config);
    EXPECT_TRUE(config.active());
}

TEST(RunnersConfig, ReadsAnythingIncompleteAsSwitchedOff) {
    EXPECT_EQ(RunnersConfig::load(), RunnersConfig{});  // no file
    struct Case {
        const char* why;
        const char* text;
    } cases[] = {
        {"no runners", R"({"enabled":true})"},
        {"no switch", R"({"runners":[]})"},
        {"a runner without its key", R"({"enabled":true,"runners":[{"macID":"m","name":"n"}]})"},
        {"a key that is not base64", R"({"enabled":true,"runners":[{"key":"***","macID":"m","name":"n"}]})"},
        {"not JSON", "{"},
    };
    for (const Case& c : cases) {
        write(c.text);
        EXPECT_EQ(RunnersConfig::load(), RunnersConfig{}) << c.why;
    }
    write(R"({"enabled":true,"runners":[]})");
    EXPECT_FALSE(RunnersConfig::load().active());
    // The one-byte key is accepted, and the size check proves that the file was parsed rather than
    // replaced by the default.
    write(R"({"enabled":false,"runners":[{"key":"AQ==","macID":"m","name":"n"}]})");
    EXPECT_FALSE(RunnersConfig::load().active());
    EXPECT_EQ(RunnersConfig::load().runners.size(), 1u);
}

TEST(RunnersConfig, IsNotReadThroughALink) {
    RunnersConfig config;
    config.enabled = true;
    config.runners = {{"m-1", "Studio", {std::string(32, 'k')}, std::nullopt}};
    config.save();
    std::filesystem::path file = RemoteIdentity::path("runners-config.json");
    // Renaming keeps content and mode, so the link is the one thing that differs from a loadable
    // file.
    std::filesystem::path elsewhere = file.parent_path().parent_path() / "elsewhere.json";
    std::filesystem::rename(file, elsewhere);
    std::filesystem::create_symlink(elsewhere, file);
    EXPECT_EQ(RunnersConfig::load(), RunnersConfig{});
}

}  // namespace
}  // namespace runnersConfigTest
