#pragma once
// The op names of the messages exchanged with paired devices and paired machines.

#include <string_view>

namespace RemoteOp {

// Requests a paired device (or, where noted, another paired machine) sends.
inline constexpr std::string_view status = "vantor.status";  // also from machines
inline constexpr std::string_view ai = "vantor.ai";
inline constexpr std::string_view proposalAnswer = "vantor.proposal.answer";
inline constexpr std::string_view netGuard = "vantor.netguard";
inline constexpr std::string_view running = "vantor.running";
inline constexpr std::string_view quit = "vantor.quit";  // also from machines
inline constexpr std::string_view stop = "vantor.stop";  // also from machines
inline constexpr std::string_view history = "vantor.history";
inline constexpr std::string_view cleanup = "vantor.cleanup";
inline constexpr std::string_view clean = "vantor.clean";
inline constexpr std::string_view updates = "vantor.updates";
inline constexpr std::string_view disks = "vantor.disks";
inline constexpr std::string_view apps = "vantor.apps";
inline constexpr std::string_view uninstall = "vantor.uninstall";
inline constexpr std::string_view updateInstall = "vantor.update.install";
inline constexpr std::string_view updateTestFlight = "vantor.update.testflight";
inline constexpr std::string_view powerHistory = "vantor.power.history";
inline constexpr std::string_view metrics = "vantor.metrics";
inline constexpr std::string_view queue = "vantor.queue";
inline constexpr std::string_view queueAction = "vantor.queue.action";
inline constexpr std::string_view queueMove = "vantor.queue.move";
inline constexpr std::string_view simShutdown = "vantor.sim.shutdown";
inline constexpr std::string_view external = "vantor.external";
inline constexpr std::string_view externalRead = "vantor.external.read";
inline constexpr std::string_view externalSend = "vantor.external.send";
inline constexpr std::string_view quillo = "vantor.quillo";
inline constexpr std::string_view quilloAgents = "vantor.quillo.agents";
inline constexpr std::string_view quilloKill = "vantor.quillo.kill";
inline constexpr std::string_view quilloOpen = "vantor.quillo.open";
inline constexpr std::string_view quilloNew = "vantor.quillo.new";
inline constexpr std::string_view pushRegister = "vantor.push.register";
inline constexpr std::string_view pushTest = "vantor.push.test";

// Screen streams; the stream id travels in the message's session.
inline constexpr std::string_view screenOpen = "screen.open";
inline constexpr std::string_view screenClose = "screen.close";
inline constexpr std::string_view screenOpened = "screen.opened";
inline constexpr std::string_view screenClosed = "screen.closed";

// Jobs run for a paired machine.
inline constexpr std::string_view runnerOffer = "runner.offer";
inline constexpr std::string_view jobStart = "job.start";
inline constexpr std::string_view jobNeed = "job.need";
inline constexpr std::string_view jobRefused = "job.refused";
inline constexpr std::string_view jobFile = "job.file";
inline constexpr std::string_view jobSent = "job.sent";
inline constexpr std::string_view jobStarted = "job.started";
inline constexpr std::string_view jobLease = "job.lease";
inline constexpr std::string_view jobPace = "job.pace";
inline constexpr std::string_view jobGap = "job.gap";
inline constexpr std::string_view jobCancel = "job.cancel";
inline constexpr std::string_view jobAttach = "job.attach";
inline constexpr std::string_view jobExit = "job.exit";

// The answer to a request that has none of its own; its text is in `error`.
inline constexpr std::string_view error = "error";

// True for the ops of jobs run for a paired machine ("runner." and "job.").
constexpr bool isRunner(std::string_view op) { return op.starts_with("runner.") || op.starts_with("job."); }

}  // namespace RemoteOp
