// What the commands agents run most often map, through the built program: none of them
// maps libcurl, libarchive, libcrypto or expat, which only update checks, releases,
// signatures and XML documents need. The dynamic loader names every library it maps when
// LD_DEBUG=files is set.

#include "tavvan/HookFixture.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace startupLibrariesTest {
namespace {

using nlohmann::json;

// The libraries of `loaderReport` that the commands here must not map.
std::vector<std::string> unneededLibraries(const std::string& loaderReport) {
    std::vector<std::string> found;
    for (const char* library : {"libcurl.so", "libarchive.so", "libcrypto.so", "libexpat.so"})
        if (loaderReport.find(std::string("file=") + library) != std::string::npos) found.emplace_back(library);
    return found;
}

std::string toolCall(int id, const std::string& tool, const json& arguments) {
    return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", {{"name", tool}, {"arguments", arguments}}}}
               .dump() +
           "\n";
}

}  // namespace

TEST(StartupLibraries, FrequentCommandsMapNoLibraryTheyDoNotUse) {
    tavvantest::HookStore store;
    store.status(LoadLevel::ok);
    std::map<std::string, std::string> env = store.env();
    env["LD_DEBUG"] = "files";
    const std::string session =
        json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"protocolVersion", "2025-06-18"}}}}.dump() +
        "\n" + toolCall(1, "system_status", json::object()) + toolCall(2, "list_processes", json::object()) +
        toolCall(3, "queue_status", json::object()) + toolCall(4, "wait_for_capacity", {{"timeout_seconds", 1}});
    const struct {
        std::vector<std::string> arguments;
        std::string input;
    } runs[] = {
        {{"status"}, ""},
        {{"status", "--json"}, ""},
        {{"jobs"}, ""},
        {{"hook"}, tavvantest::hookInput("PreToolUse", "Bash", "make -j8 all")},
        {{"hook"}, tavvantest::hookInput("UserPromptSubmit", "", "")},
        {{"wait", "--label", "startup"}, ""},
        {{"mcp"}, session},
    };
    for (const auto& run : runs) {
        const std::string name = run.arguments.front() + (run.input.empty() ? "" : " <" + run.input.substr(0, 60));
        // A status written just now: one grown stale during the runs before would have the
        // command measure the machine itself, and wait on a loaded one. The loader's report
        // makes a sanitized start slow.
        store.status(LoadLevel::ok);
        const tavvantest::Ran ran =
            tavvantest::runTavvanFed(run.arguments, {.input = run.input, .deadline = std::chrono::seconds(300)}, env);
        EXPECT_EQ(ran.status, 0) << name << "\n" << ran.err.substr(ran.err.size() - std::min<std::size_t>(ran.err.size(), 2000));
        ASSERT_NE(ran.err.find("file=libc.so"), std::string::npos) << "the loader named no library: " << name;
        EXPECT_EQ(unneededLibraries(ran.err), std::vector<std::string>{}) << name;
    }
}

}  // namespace startupLibrariesTest
