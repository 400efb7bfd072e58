// The uninstall command and the uninstall tools of the tool server over a home of the
// test's own: an AppImage with its leftovers and a folder app.

#include "tavvan/MCPServer.hpp"

#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace uninstallToolsTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tavvantest::runTavvan;

struct Home {
    TestFolder folder;
    // Resolved first, because the temporary folder may lie behind a symbolic link and the tests
    // compare full paths as text. The image path below is built from it, so the order of the
    // members matters.
    std::string home = fs::canonical(folder.path()).string();
    std::string image = home + "/Applications/Viewer-3.2.AppImage";

    Home() {
        // Exactly 3 MiB, printed as 3.0 MB, which also makes this the largest app and so the first
        // in the list.
        write(image, std::string(3 * 1048576, 'x'));
        // One leftover carries the app's name without its version, the next one with it. Both have
        // to be found for the same image.
        write(home + "/.config/Viewer/settings.conf", "a");
        write(home + "/.cache/Viewer-3.2/blob", "b");
        // The folder app is a folder holding an executable of the same name.
        write(home + "/Applications/Small Tool/Small Tool", "#!/bin/sh\n");
        ::chmod((home + "/Applications/Small Tool/Small Tool").c_str(), 0755);
        ::setenv("HOME", home.c_str(), 1);
        // The tool server runs inside this process and reads its environment, so HOME is set here
        // as well and XDG folders from outside must not win over it. Nothing is restored
        // afterwards, so each test of the tools needs its own Home.
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    }

    // Static, so a test without a Home can use it too. The stream is a temporary and closes at the
    // end of the statement, so the text is in the file before the tool looks.
    static void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }

    std::map<std::string, std::string> env() const { return {{"HOME", home}}; }
};

MCPServer::ToolResult call(const std::string& name, const json& arguments = json::object()) {
    // A new server for each call, so a proposal can reach a later call only through what was
    // stored.
    MCPServer server;
    return server.callTool(name, arguments);
}

TEST(UninstallCommand, ListsAppsBySizeAndShowsWhatOneLeftBehind) {
    Home h;
    auto ran = runTavvan({"uninstall"}, h.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find("  Viewer-3.2  Viewer\n"), std::string::npos) << ran.out;
    // A folder app has no id to show, so its line ends in the two spaces after the name.
    EXPECT_NE(ran.out.find("  Small Tool  \n"), std::string::npos) << ran.out;
    EXPECT_TRUE(ran.out.ends_with("Nothing was removed. Remove an app in Tavrin Kelvane → Удаление.\n"));
    EXPECT_LT(ran.out.find("Viewer-3.2"), ran.out.find("Small Tool")) << "largest first";

    // Typed in lower case on purpose: the match ignores case.
    ran = runTavvan({"uninstall", "viewer-3.2"}, h.env());
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_TRUE(ran.out.starts_with("Viewer-3.2 3.2  " + h.image + "  3.0 MB\n")) << ran.out;
    EXPECT_NE(ran.out.find("  " + h.home + "/.config/Viewer  (matched by name, not preselected)\n"), std::string::npos)
        << ran.out;

    // The loose words are joined with a space to form the app's name.
    ran = runTavvan({"uninstall", "Small", "Tool", "--json"}, h.env());
    EXPECT_EQ(ran.status, 0) << ran.out;
    const json answer = json::parse(ran.out);
    EXPECT_EQ(answer["app"]["path"], h.home + "/Applications/Small Tool");
    EXPECT_EQ(answer["leftovers"], json::array());

    ran = runTavvan({"uninstall", "nothing", "here"}, h.env());
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "No single installed app matches \"nothing here\"\n");
    EXPECT_EQ(ran.err, "");
}

TEST(UninstallCommand, NamesFromFileNamesShowTheirControlCharactersWrittenOut) {
    Home h;
    // An app whose file name would clear the owner's screen and forge a line of its own.
    const std::string evil = h.home + "/Applications/Evil\x1B[2J\nFAKE\x9B.AppImage";
    Home::write(evil, "x");
    auto ran = runTavvan({"uninstall"}, h.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find("  Evil\\e[2J\\nFAKE\\x9b  "), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find_first_of("\x1B\x9B"), std::string::npos) << ran.out;
    // Viewer, Small Tool, the odd one and the closing line make 4. A raw newline from the file
    // name would make it 5.
    EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 4) << "one line per app and the closing line";

    // The app is asked for by its raw path, while the answer shows the escaped one.
    ran = runTavvan({"uninstall", evil}, h.env());
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_TRUE(ran.out.starts_with("Evil\\e[2J\\nFAKE\\x9b  " + h.home + "/Applications/Evil\\e[2J\\nFAKE\\x9b.AppImage  < 0.1 MB\n"))
        << ran.out;
    EXPECT_EQ(ran.out.find_first_of("\x1B\x9B"), std::string::npos) << ran.out;
}

TEST(UninstallCommand, EmptyListsSaySo) {
    TestFolder folder;
    const std::string home = fs::canonical(folder.path()).string();
    // No Home here, so the folders are passed to the tool directly and no app exists yet.
    const std::map<std::string, std::string> env{{"HOME", home}, {"XDG_DATA_HOME", home + "/.local/share"}};
    auto ran = runTavvan({"uninstall"}, env);
    EXPECT_EQ(ran.status, 0);
    EXPECT_TRUE(ran.out.starts_with("No installed apps found.\n")) << ran.out;

    const std::string image = home + "/Applications/Lone.AppImage";
    Home::write(image, "x");
    ran = runTavvan({"uninstall", image}, env);
    EXPECT_EQ(ran.status, 0) << ran.out;
    // This file name has no version, so none follows the name, and a single byte is shown as less
    // than 0.1 MB.
    EXPECT_TRUE(ran.out.starts_with("Lone  " + image + "  < 0.1 MB\nNothing left behind.\n")) << ran.out;
}

TEST(UninstallTools, PreviewProposeAndReadTheAnswer) {
    Home h;
    json preview = json::parse(call("uninstall_preview", {{"app", h.image}}).text);
    EXPECT_EQ(preview["app"]["bundle_id"], "Viewer");
    // The cache folder comes first and the config folder second. The latter is matched by name
    // alone, so it must not be preselected.
    ASSERT_EQ(preview["leftovers"].size(), 2u) << preview.dump();
    EXPECT_EQ(preview["leftovers"][0]["path"], h.home + "/.cache/Viewer-3.2");
    EXPECT_EQ(preview["leftovers"][1]["preselected"], false);
    EXPECT_EQ(preview["note"], "Nothing was removed. Show this to the owner, then ask with suggest_uninstall; everything "
                               "would go to the Trash.");
    const auto missing = call("uninstall_preview", {{"app", "Nope"}});
    EXPECT_TRUE(missing.isError);
    EXPECT_EQ(missing.text, "No single installed app matches \"Nope\". Use a path or bundle id from uninstall_preview.");

    EXPECT_EQ(call("suggest_uninstall", json::object()).text, "app is required");
    const auto proposed = call("suggest_uninstall", {{"app", "Small Tool"}, {"reason", "unused"}});
    ASSERT_FALSE(proposed.isError) << proposed.text;
    const json proposal = json::parse(proposed.text);
    EXPECT_EQ(proposal["app"], "Small Tool");
    // The proposal waits as a file named after its id, and nothing is removed by asking.
    EXPECT_TRUE(fs::exists(VantorStore::directory() / "uninstalls/pending" / (proposal["id"].get<std::string>() + ".json")));
    const auto logged = VantorStore::recentActions(1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].kind, "uninstall_suggested");
    EXPECT_EQ(logged[0].detail, "unused");

    const json result = json::parse(call("uninstall_result", {{"id", proposal["id"]}}).text);
    // The whole object is compared, so an added or missing field fails too. The size is 0 as long
    // as the owner has not answered.
    EXPECT_EQ(result, (json{{"id", proposal["id"]}, {"app", "Small Tool"}, {"status", "pending"}, {"removed", false},
                            {"deleted_at_once", false}, {"trashed_gb", 0}}));
    // An id that is really a step up in a path gets the same answer as an unknown one.
    EXPECT_EQ(call("uninstall_result", {{"id", ".."}}).text, "Unknown uninstall id");
}

}  // namespace
}  // namespace uninstallToolsTest
