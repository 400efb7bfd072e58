// The built tool with something that is no document in a document's place (a pipe, a
// folder, a link to /dev/zero, a 100 MB file): every command answers at once as it does
// without the document, and what stood there is kept, in its place or set aside.

#include "ForeignFiles.hpp"
#include "TestFolder.hpp"
#include "tavvan/FedTavvan.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>

namespace foreignDocumentsTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One run's own data and configuration folders.
struct Place {
    TestFolder folder;

    fs::path store() const { return folder / "store"; }
    fs::path config() const { return folder / "config"; }
    fs::path settings() const {
        return config() / Paths::productFolder / (std::string(QueueGuardSettings::suite) + ".json");
    }
    std::map<std::string, std::string> env() const {
        return {{"TAVVAN_STORE_DIR", store().string()}, {"XDG_CONFIG_HOME", config().string()}};
    }
};

struct Document {
    std::string name;
    std::function<fs::path(const Place&)> path;
};

void PrintTo(const Document& document, std::ostream* out) { *out << document.name; }

const std::vector<Document> documents = {
    {"queue.json", [](const Place& p) { return p.store() / "queue.json"; }},
    {"status.json", [](const Place& p) { return p.store() / "status.json"; }},
    {"config.json", [](const Place& p) { return p.store() / "config.json"; }},
    {"hook-state.json", [](const Place& p) { return p.store() / "hook-state.json"; }},
    {"settings", [](const Place& p) { return p.settings(); }},
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

struct Command {
    std::string name;
    std::vector<std::string> arguments;
    std::string input;
    // Checks the answer; `measured` when status.json is the document, and the load is the
    // machine's own rather than the fixture's.
    std::function<void(const tavvantest::Ran&, bool measured)> check;
};

// A session that starts on a loaded machine is warned, and the warning is noted in
// hook-state.json.
const std::string hookInput = R"({"session_id":"s1","hook_event_name":"SessionStart"})";

const std::string mcpInput =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
    "\n"
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"queue_status","arguments":{}}})"
    "\n";

const std::vector<Command> commands = {
    {"status", {"status"}, "",
     [](const tavvantest::Ran& ran, bool) {
         EXPECT_EQ(ran.status, 0);
         EXPECT_EQ(ran.out.rfind("Mac load ", 0), 0U) << ran.out;
         EXPECT_EQ(ran.err, "");
     }},
    {"queue", {"queue"}, "",
     [](const tavvantest::Ran& ran, bool) {
         EXPECT_EQ(ran.status, 0);
         EXPECT_EQ(ran.out, "Queue is empty.\n");
         EXPECT_EQ(ran.err, "");
     }},
    {"run", {"run", "--max-wait", "2", "--", "true"}, "",
     [](const tavvantest::Ran& ran, bool measured) {
         // On the machine's own load the turn may not come within the wait (75).
         if (measured && ran.status == 75) return;
         EXPECT_EQ(ran.status, 0) << ran.err;
         EXPECT_EQ(ran.out, "");
     }},
    {"hook", {"hook"}, hookInput,
     [](const tavvantest::Ran& ran, bool measured) {
         EXPECT_EQ(ran.status, 0);
         EXPECT_EQ(ran.err, "");
         // On the machine's own load a calm start gets no answer.
         if (measured && ran.out.empty()) return;
         EXPECT_TRUE(json::parse(ran.out, nullptr, false).contains("hookSpecificOutput")) << ran.out;
     }},
    {"mcp", {"mcp"}, mcpInput,
     [](const tavvantest::Ran& ran, bool) {
         EXPECT_EQ(ran.status, 0);
         EXPECT_EQ(ran.err, "");
         const std::vector<std::string> replies = linesOf(ran.out);
         ASSERT_EQ(replies.size(), 2U) << ran.out;
         EXPECT_EQ(json::parse(replies[0])["result"]["protocolVersion"], "2025-06-18");
         const json result = json::parse(replies[1])["result"];
         EXPECT_EQ(result["isError"], false);
         EXPECT_EQ(result["content"][0]["text"], "[]");
     }},
};

// A status.json of now, loaded but with room for jobs, so the commands answer from it at
// once.
void freshStatus(const fs::path& file) {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    snapshot.assessment.level = LoadLevel::overloaded;
    snapshot.metrics.cpu.logicalCores = 8;
    snapshot.assessment.recommendedParallelJobs = 4;
    snapshot.assessment.admissionSlots = 4;
    snapshot.assessment.recommendedBuildThreads = 8;
    VantorStore::saveStatus(snapshot, file);
}

class ForeignDocuments : public ::testing::TestWithParam<Document> {};

TEST_P(ForeignDocuments, EveryCommandAnswersAtOnceAndNothingIsLost) {
    const Document& document = GetParam();
    const bool measured = document.name == "status.json";
    for (foreign::Kind kind : foreign::allKinds) {
        for (const Command& command : commands) {
            SCOPED_TRACE(foreign::nameOf(kind) + " as " + document.name + ", tavvan " + command.name);
            Place place;
            fs::create_directories(place.store());
            if (!measured) freshStatus(place.store() / "status.json");
            const fs::path file = document.path(place);
            ASSERT_TRUE(foreign::make(kind, file));

            // A command that waits on the document fails at the deadline instead of holding up the test.
            const tavvantest::Ran ran = tavvantest::runTavvanFed(
                command.arguments, {.input = command.input, .deadline = std::chrono::seconds(20)}, place.env());
            command.check(ran, measured);
            EXPECT_EQ(foreign::keptAt(kind, file).size(), 1U);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, ForeignDocuments, ::testing::ValuesIn(documents),
                         [](const ::testing::TestParamInfo<Document>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace

}  // namespace foreignDocumentsTest
