// Which handler answers a paired device's "vantor." request: the op matched exactly, the
// payload decoded, the acting ops recorded with the asking device before they act.

#include "LinkCore/NetGuardPush.hpp"
#include "RemoteCore/Wire/RemoteCleanup.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemotePowerHistory.hpp"
#include "TermCore/Services/RemoteServices.hpp"
#include "VantorCore/Actions/AIProcessControl.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupRun.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Power/PowerHistory.hpp"
#include "VantorCore/Power/PowerSummary.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "tavvan/DeviceRequests.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <functional>
#include <set>
#include <variant>

namespace RemoteServices {

namespace {

using Term::TermMessage;

constexpr double cleanupPreviewLimit = 20, appsMeasureLimit = 15;

// The ops that change something on this machine: each leaves its device line first.
const std::set<std::string_view> actingOps = {
    RemoteOp::quit,        RemoteOp::stop,        RemoteOp::clean,          RemoteOp::uninstall,
    RemoteOp::updateInstall, RemoteOp::updateTestFlight, RemoteOp::queueAction, RemoteOp::queueMove,
    RemoteOp::simShutdown, RemoteOp::externalSend, RemoteOp::proposalAnswer, RemoteOp::netGuard,
    RemoteOp::quilloKill};

std::vector<RemoteCleanupItem> cleanupItems() {
    std::vector<RemoteCleanupItem> out;
    for (const Cleanup::Item& item : Cleanup::preview(VantorConfig::load(), cleanupPreviewLimit, VantorStore::scanUserFolders())) {
        RemoteCleanupItem row{item.id,       item.title,       item.titleRu,     item.bytes, item.after,
                              item.afterRu, item.recommended, item.skipped, item.skippedRu};
        if (item.removal == Cleanup::Removal::admin && !row.skipped) {
            row.skipped = "do it on the Mac: it asks for your password";
            row.skippedRu = "делается на Mac: он спросит пароль";
        }
        out.push_back(std::move(row));
    }
    return out;
}

RemoteCleanResult clean(const std::vector<std::string>& ids) {
    const Cleanup::Result run = Cleanup::run(ids, "owner", "iPhone", VantorConfig::load(), true, false);
    return RemoteCleanResult{run.cleaned, run.skipped, run.freedBytes, run.errors};
}

std::vector<RemoteDisk> disks() {
    std::vector<RemoteDisk> out;
    for (const DiskUsage::Volume& v : DiskUsage::volumes())
        out.push_back(RemoteDisk{v.name, v.path, v.totalBytes, v.freeBytes, v.purgeableBytes, v.isStartup});
    return out;
}

std::vector<RemoteInstalledApp> installedApps() {
    std::vector<RemoteInstalledApp> out;
    for (const Uninstall::App& app : Uninstall::installedApps(true, appsMeasureLimit))
        out.push_back(RemoteInstalledApp{app.name, app.path, app.version, app.bytes, app.running});
    return out;
}

RemoteResult stop(const RemoteStop& request) {
    const StopResult stopped = AIProcessControl::stop(request.pid, false, true, "stopped by the owner from the iPhone",
                                                      std::nullopt, VantorConfig::load());
    RemoteResult r;
    r.ok = stopped.ok;
    r.message = stopped.message;
    return r;
}

template <class T> std::optional<T> payloadOf(const TermMessage& request) {
    return RemotePayload::payload<T>(request, [](std::string_view) {});
}

// `acting` is told once a request that acts has been read, before it acts.
std::optional<TermMessage> dispatch(const TermMessage& request, const HostParts& host, const std::function<void()>& acting) {
    const std::string_view op = request.op;
    using RemotePayload::message;
    if (op == RemoteOp::quit) {
        if (auto quit = payloadOf<RemoteQuit>(request)) return acting(), message(op, quitApp(*quit));
    } else if (op == RemoteOp::stop) {
        if (auto s = payloadOf<RemoteStop>(request)) return acting(), message(op, stop(*s));
    } else if (op == RemoteOp::history) {
        return message(op, actionHistory());
    } else if (op == RemoteOp::cleanup) {
        return message(op, cleanupItems());
    } else if (op == RemoteOp::clean) {
        if (auto c = payloadOf<RemoteClean>(request); c && !c->ids.empty()) return acting(), message(op, clean(c->ids));
    } else if (op == RemoteOp::updates) {
        return message(op, updatesPage());
    } else if (op == RemoteOp::disks) {
        return message(op, disks());
    } else if (op == RemoteOp::apps) {
        return message(op, installedApps());
    } else if (op == RemoteOp::uninstall) {
        if (auto u = payloadOf<RemoteUninstall>(request)) return acting(), message(op, uninstall(u->path, u->quitFirst));
    } else if (op == RemoteOp::updateInstall) {
        return acting(), message(op, installUpdate(std::nullopt, "iPhone"));
    } else if (op == RemoteOp::updateTestFlight) {
        if (auto t = payloadOf<RemoteTestFlight>(request)) return acting(), message(op, openTestFlight(t->path));
    } else if (op == RemoteOp::status) {
        return message(op, statusPage(host));
    } else if (op == RemoteOp::ai) {
        return message(op, aiPage(host));
    } else if (op == RemoteOp::proposalAnswer) {
        if (auto a = payloadOf<RemoteProposalAnswer>(request)) return acting(), message(op, answerProposal(*a));
    } else if (op == RemoteOp::queue) {
        return message(op, queuePage(host));
    } else if (op == RemoteOp::queueAction) {
        if (auto a = payloadOf<RemoteQueueAction>(request)) return acting(), message(op, queueAction(*a));
    } else if (op == RemoteOp::queueMove) {
        if (auto m = payloadOf<RemoteQueueMove>(request))
            if (std::optional<JobQueue::Move> move = moveNamed(m->to)) return acting(), message(op, queueMove(m->id, *move));
    } else if (op == RemoteOp::netGuard) {
        if (auto a = payloadOf<RemoteNetGuardAction>(request))
            return acting(), message(op, NetGuardPush::answer(*a, VantorStore::directory(), Clock::now()));
    } else if (op == RemoteOp::simShutdown) {
        // A request that was not read is still answered: the simulator is not running.
        return acting(), message(op, shutDownSimulator(payloadOf<RemoteSimulatorShutdown>(request)));
    } else if (op == RemoteOp::external) {
        return message(op, externalSessions());
    } else if (op == RemoteOp::externalRead) {
        if (request.session) return message(op, readExternal(*request.session), request.session);
    } else if (op == RemoteOp::externalSend) {
        if (auto input = payloadOf<ExternalInput>(request); input && request.session)
            return acting(), message(op, sendExternal(*request.session, input->text), request.session);
    } else if (op == RemoteOp::quillo) {
        return message(op, quilloTerminals(host));
    } else if (op == RemoteOp::quilloAgents) {
        return message(op, quilloAgents(host));
    } else if (op == RemoteOp::quilloKill) {
        if (auto k = payloadOf<QuilloOpen>(request)) {
            acting();
            auto killed = killQuillo(k->address, host);
            if (auto* left = std::get_if<std::vector<QuilloTerminal>>(&killed)) return message(op, *left);
            TermMessage error = Term::controlMessage("error");
            error.error = std::get<std::string>(killed);
            return error;
        }
    } else if (op == RemoteOp::powerHistory) {
        if (auto q = payloadOf<RemotePowerQuery>(request)) {
            std::optional<std::string> zone;
            if (!q->timeZone.empty()) zone = q->timeZone;
            return message(op, PowerSummary::read(q->from, q->to, q->step, zone, Clock::now(), PowerHistory::defaultDirectory()));
        }
    } else {
        // The chart series and the running apps.
        return answer(request);
    }
    return std::nullopt;
}

}  // namespace

bool isActing(std::string_view op) { return actingOps.contains(op); }

std::optional<TermMessage> answer(const TermMessage& request, const Term::RemoteGateway::Asker& asker,
                                  const HostParts& host) {
    return dispatch(request, host, [&] { (void)recordDeviceRequest(request.op, asker); });
}

}  // namespace RemoteServices
