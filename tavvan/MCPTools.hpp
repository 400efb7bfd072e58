#pragma once
// The tools of the tool server, one function per tool; the server's dispatcher picks one
// by name. Each reads its arguments by the server's argument rules and answers with one
// text and an error flag.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "tavvan/MCPServer.hpp"

namespace MCPTools {

using Result = MCPServer::ToolResult;
using Arguments = nlohmann::json;

// Load and processes. The status answers the same text again while all it is composed of
// is the same.
Result systemStatus(tavvan::StatusAnswers& answers, const Arguments& arguments);
Result listProcesses(const Arguments& arguments);

// The shared queue and stopping runaway processes.
Result waitForCapacity(QueueKeeper& keeper, const Arguments& arguments);
Result queueStatus(const Arguments& arguments);
Result killAIProcess(const Arguments& arguments);

// Proposals to the owner. The quit proposal measures the machine for a second first; the
// second form decides over a snapshot already taken.
Result suggestQuitApps(const Arguments& arguments);
Result suggestQuitApps(const VantorSnapshot& snapshot, const Arguments& arguments);
Result suggestionResult(const Arguments& arguments);

// Cleanups: the preview, a proposal to the owner and the owner's answer.
Result cleanupPreview(const Arguments& arguments);
Result suggestCleanup(const Arguments& arguments);
Result cleanupResult(const Arguments& arguments);

// Moves to an external disk: the preview, a proposal to the owner and the owner's answer.
Result movePreview(const Arguments& arguments);
Result suggestMove(const Arguments& arguments);
Result moveResult(const Arguments& arguments);

// Reports.
Result diskReport(const Arguments& arguments);
Result diskVolumes(const Arguments& arguments);
// Asks the running application to scan first, then scans by itself.
Result diskUsage(const Arguments& arguments);
Result actionHistory(const Arguments& arguments);

// Uninstalls: the preview, a proposal to the owner and the owner's answer.
Result uninstallPreview(const Arguments& arguments);
Result suggestUninstall(const Arguments& arguments);
Result uninstallResult(const Arguments& arguments);

// The network trail of the agent's own session on one day.
Result networkTrail(const Arguments& arguments);

}  // namespace MCPTools
