/*
 * Starts the real application and checks its disk work from outside, through the files it leaves
 * in the store and through the answer an agent gets. The free space document must hold one point
 * for each volume the test reads itself. A scan is then requested through a separate `tavvan mcp`
 * process, so the request passes from that process to the running application, and the report
 * comes back the same way. The application therefore has to be up before the tool is called and is
 * ended only after the scan folders have been counted.
 */
#include "EventLoop.hpp"
#include "RunningApp.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace diskScanProgramTest {
namespace {

using runningApp::patience;
using runningApp::RunningApp;

std::size_t filesIn(const std::filesystem::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    // With the error_code overload a missing folder does not throw and counts as zero. Subfolders
    // count as entries too.
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         ++it) {
        ++count;
    }
    return count;
}

// One tool call through `tavvan mcp`, as an agent's client makes it.
nlohmann::json callTool(const std::string& name, const nlohmann::json& arguments) {
    QProcess server;
    server.start(QStringLiteral(TAVVAN_BINARY), {QStringLiteral("mcp")});
    // The null value returned here has no "result", so the caller's assertion fails and prints it.
    if (!server.waitForStarted(static_cast<int>(patience * 1000))) return {};
    // The three messages are written in one go, without waiting for the reply to initialize. The
    // notification carries no id because it expects no reply; id 2 marks the answer wanted.
    const nlohmann::json messages[] = {
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
         {"params", {{"protocolVersion", "2025-06-18"}, {"capabilities", nlohmann::json::object()},
                     {"clientInfo", {{"name", "test"}, {"version", "1"}}}}}},
        {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}},
        {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
         {"params", {{"name", name}, {"arguments", arguments}}}},
    };
    for (const nlohmann::json& m : messages) server.write(QByteArray::fromStdString(m.dump() + "\n"));
    std::string out;
    nlohmann::json answer;
    pumpUntil(
        [&] {
            // Output arrives in arbitrary pieces, so out keeps an unfinished line for the next
            // turn: after one full line and half of another, the first is parsed and the half
            // stays until its newline comes.
            out += server.readAllStandardOutput().toStdString();
            for (std::size_t end; (end = out.find('\n')) != std::string::npos;) {
                // Without exceptions, a line that is not JSON becomes a discarded value, which is
                // no object and is skipped. The reply with id 1 is passed over as well, as is a
                // message with no id, which reads as 0.
                nlohmann::json line = nlohmann::json::parse(out.substr(0, end), nullptr, false);
                out.erase(0, end + 1);
                if (line.is_object() && line.value("id", 0) == 2) answer = line;
            }
            return !answer.is_null();
        },
        patience * 4);
    // End of input tells the server that no more requests will come, so it can finish by itself.
    server.closeWriteChannel();
    server.waitForFinished(static_cast<int>(patience * 1000));
    return answer;
}

}  // namespace

TEST(DiskScanProgram, TheRunningApplicationAnswersScansAndRecordsFreeSpace) {
    RunningApp app;
    ASSERT_TRUE(app.started());
    // The first pass records the free space of every volume at once.
    const std::filesystem::path freeFile = DiskHistory::freeFile(VantorStore::directory());
    ASSERT_TRUE(pumpUntil([&] { return Files::exists(freeFile); }, patience)) << app.err();
    const auto points = VantorStore::readDocument<std::vector<DiskHistory::FreePoint>>(freeFile);
    ASSERT_TRUE(points);
    std::set<std::string> volumes;
    for (const SystemMetrics::Volume& v : SystemMetrics::readVolumes()) volumes.insert(v.path);
    std::set<std::string> recorded;
    for (const DiskHistory::FreePoint& p : *points) recorded.insert(p.path);
    EXPECT_EQ(recorded, volumes);
    // The sets above hide duplicates: two points for "/" would still give one path. Equal sizes
    // rule that out.
    EXPECT_EQ(points->size(), volumes.size());

    // An agent's disk_usage is answered by the application, which files its report.
    TestFolder folder;
    std::filesystem::create_directories(folder / "inside");
    const nlohmann::json answer = callTool("disk_usage", {{"path", folder.path().string()}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    EXPECT_EQ(answer["result"]["isError"], false);
    // The tool's report is JSON carried as text inside the JSON reply, so it needs a parse of its
    // own.
    const nlohmann::json report =
        nlohmann::json::parse(answer["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(report["scanned"]["path"], folder.path().string());
    EXPECT_EQ(filesIn(VantorStore::directory() / "scans" / "done"), 1u);
    EXPECT_EQ(filesIn(VantorStore::directory() / "scans" / "pending"), 0u);

    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
}

}  // namespace diskScanProgramTest
