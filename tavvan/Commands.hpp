#pragma once
// The commands of the tool. Each reads its own arguments from the command line, prints
// on standard output (the queue-turn commands on standard error) and returns the exit
// status.

#include "tavvan/CommandLine.hpp"

namespace tavvan {

// Load reports.
int statusCommand(const CommandLine& line);
int topCommand(const CommandLine& line);
int jobsCommand(const CommandLine& line);
int threadsCommand(const CommandLine& line);
int watchCommand(const CommandLine& line);
int historyCommand(const CommandLine& line);

// Turns in the queue.
int waitCommand(const CommandLine& line);
int runCommand(const CommandLine& line);
// A program kept with everything it starts below the tool (the assistant's commands).
int keepCommand(const CommandLine& line);
int runnersCommand(const CommandLine& line);

// The queue, the simulator service and stopping agents' processes.
int queueCommand(const CommandLine& line);
int simulatorsCommand(const CommandLine& line);
int stopCommand(const CommandLine& line);

// Disk.
int diskCommand(const CommandLine& line);
int cleanCommand(const CommandLine& line);
int moveCommand(const CommandLine& line);

// What is left of the AI subscriptions.
int quotaCommand(const CommandLine& line);

// Scripts' own progress lines in the notch companion app.
int notchCommand(const CommandLine& line);

int duCommand(const CommandLine& line);

// App updates and the TestFlight key and watches.
int updatesCommand(const CommandLine& line);
int testflightCommand(const CommandLine& line);

// The terminal session host, in the background until idle or told to stop.
int termHostCommand(const CommandLine& line);
// Runs termHostCommand in the program beside this one (tavvan-term-host).
int termHostExecCommand(const CommandLine& line);
// The host's sessions and the panes of tmux, seen and driven.
int termCommand(const CommandLine& line);
int remoteCommand(const CommandLine& line);
// `remote dump [--measure]` and `remote update [--app PATH]`, run by tavvan-term-host.
int remoteDump(const CommandLine& line);
int remoteUpdate(const std::vector<std::string>& words);
int uninstallCommand(const CommandLine& line);

// The traffic the network trail collector's self-test expects to see; status 0.
int nettrailCommand(const CommandLine& line);
int nettrailSelfTestCommand(const CommandLine& line);
int netguardCommand(const CommandLine& line);

// The tool server for AI agents, on standard input and output.
int mcpCommand(const CommandLine& line);
// The hook an assistant runs around its tool calls; it ends the process with status 0.
[[noreturn]] int hookCommand(const CommandLine& line);
// The link to the AI assistants: made, removed, reported.
int connectCommand(const CommandLine& line);
int disconnectCommand(const CommandLine& line);
int connectionCommand(const CommandLine& line);

// Hidden diagnostics.
int sensorsCommand(const CommandLine& line);
int explainCommand(const CommandLine& line);
int liveCommand(const CommandLine& line);
int probeCommand(const CommandLine& line);

}  // namespace tavvan
