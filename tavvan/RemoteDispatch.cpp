// Which handler answers a paired device's "vantor." request: the op matched exactly in
// the table's order, the payload read, the acting ops recorded with the asking device
// before they act.

#include "LinkCore/NetGuardPush.hpp"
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

#include <algorithm>
#include <array>

namespace RemoteServices {

namespace {

using Term::TermMessage;
using RemotePayload::message;

constexpr double cleanupPreviewLimit = 20, appsMeasureLimit = 15;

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

PowerSummary powerHistory(const RemotePowerQuery& q) {
    std::optional<std::string> zone;
    if (!q.timeZone.empty()) zone = q.timeZone;
    return PowerSummary::read(q.from, q.to, q.step, zone, Clock::now(), PowerHistory::defaultDirectory());
}

// The terminals left go out under the list's op, not the kill's: a device takes them as
// the list it shows.
TermMessage quilloKilled(std::variant<std::vector<QuilloTerminal>, std::string> killed) {
    if (auto* left = std::get_if<std::vector<QuilloTerminal>>(&killed)) return message(RemoteOp::quillo, *left);
    TermMessage error = Term::controlMessage("error");
    error.error = std::get<std::string>(killed);
    return error;
}

template <class T> std::optional<T> payloadOf(const TermMessage& request) {
    return RemotePayload::payload<T>(request, [](std::string_view) {});
}

// The reply once the request was read (and, for an acting op, recorded).
using Work = std::function<TermMessage()>;
using Reader = std::optional<Work> (*)(const TermMessage&, const HostParts&, const Effects&);

// One op a device may ask for: whether it acts, and how its request is read. Reading
// decodes the payload only; nothing happens before the work runs.
struct Row {
    std::string_view op;
    bool acting;
    Reader read;
};

// A row whose request carries no payload.
template <auto reply> std::optional<Work> plain(const TermMessage& request, const HostParts& host, const Effects& effects) {
    return Work([op = request.op, &host, &effects] { return reply(op, host, effects); });
}

// A row whose request must carry a payload of type T.
template <class T, auto reply>
std::optional<Work> with(const TermMessage& request, const HostParts& host, const Effects& effects) {
    std::optional<T> payload = payloadOf<T>(request);
    if (!payload) return std::nullopt;
    return Work([op = request.op, p = std::move(*payload), &host, &effects] { return reply(op, p, host, effects); });
}

std::optional<Work> readClean(const TermMessage& request, const HostParts&, const Effects& effects) {
    std::optional<RemoteClean> c = payloadOf<RemoteClean>(request);
    if (!c || c->ids.empty()) return std::nullopt;
    return Work([op = request.op, ids = c->ids, &effects] { return message(op, effects.clean(ids)); });
}

std::optional<Work> readMove(const TermMessage& request, const HostParts&, const Effects& effects) {
    std::optional<RemoteQueueMove> m = payloadOf<RemoteQueueMove>(request);
    if (!m) return std::nullopt;
    std::optional<JobQueue::Move> move = moveNamed(m->to);
    if (!move) return std::nullopt;
    return Work([op = request.op, id = m->id, to = *move, &effects] { return message(op, effects.queueMove(id, to)); });
}

// A request that was not read is still answered: the simulator is not running.
std::optional<Work> readShutdown(const TermMessage& request, const HostParts&, const Effects& effects) {
    return Work([op = request.op, udid = payloadOf<RemoteSimulatorShutdown>(request), &effects] {
        return message(op, effects.simShutdown(udid));
    });
}

std::optional<Work> readExternalRead(const TermMessage& request, const HostParts&, const Effects&) {
    if (!request.session) return std::nullopt;
    return Work([op = request.op, session = *request.session] { return message(op, readExternal(session), session); });
}

std::optional<Work> readExternalSend(const TermMessage& request, const HostParts&, const Effects& effects) {
    std::optional<ExternalInput> input = payloadOf<ExternalInput>(request);
    if (!input || !request.session) return std::nullopt;
    return Work([op = request.op, session = *request.session, text = input->text, &effects] {
        return message(op, effects.externalSend(session, text), session);
    });
}

// The ops in the order they are matched; the first equal op wins.
const std::array rows = {
    Row{RemoteOp::quillo, false, plain<[](std::string_view op, const HostParts& h, const Effects&) {
            return message(op, quilloTerminals(h));
        }>},
    Row{RemoteOp::quilloAgents, false, plain<[](std::string_view op, const HostParts& h, const Effects&) {
            return message(op, quilloAgents(h));
        }>},
    Row{RemoteOp::quilloKill, true, with<QuilloOpen, [](std::string_view, const QuilloOpen& k, const HostParts& h,
                                                        const Effects& e) { return quilloKilled(e.quilloKill(k.address, h)); }>},
    Row{RemoteOp::status, false, plain<[](std::string_view op, const HostParts& h, const Effects&) {
            return message(op, statusPage(h));
        }>},
    Row{RemoteOp::ai, false, plain<[](std::string_view op, const HostParts& h, const Effects&) {
            return message(op, aiPage(h));
        }>},
    Row{RemoteOp::proposalAnswer, true,
        with<RemoteProposalAnswer, [](std::string_view op, const RemoteProposalAnswer& a, const HostParts&, const Effects& e) {
            return message(op, e.proposalAnswer(a));
        }>},
    Row{RemoteOp::netGuard, true,
        with<RemoteNetGuardAction, [](std::string_view op, const RemoteNetGuardAction& a, const HostParts&, const Effects& e) {
            return message(op, e.netGuard(a));
        }>},
    Row{RemoteOp::running, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, runningApps());
        }>},
    Row{RemoteOp::quit, true, with<RemoteQuit, [](std::string_view op, const RemoteQuit& q, const HostParts&, const Effects& e) {
            return message(op, e.quit(q));
        }>},
    Row{RemoteOp::stop, true, with<RemoteStop, [](std::string_view op, const RemoteStop& s, const HostParts&, const Effects& e) {
            return message(op, e.stop(s));
        }>},
    Row{RemoteOp::history, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, actionHistory());
        }>},
    Row{RemoteOp::cleanup, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, cleanupItems());
        }>},
    Row{RemoteOp::clean, true, readClean},
    Row{RemoteOp::updates, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, updatesPage());
        }>},
    Row{RemoteOp::disks, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, disks());
        }>},
    Row{RemoteOp::apps, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, installedApps());
        }>},
    Row{RemoteOp::uninstall, true,
        with<RemoteUninstall, [](std::string_view op, const RemoteUninstall& u, const HostParts&, const Effects& e) {
            return message(op, e.uninstall(u.path, u.quitFirst));
        }>},
    Row{RemoteOp::updateInstall, true, plain<[](std::string_view op, const HostParts&, const Effects& e) {
            return message(op, e.updateInstall());
        }>},
    Row{RemoteOp::updateTestFlight, true,
        with<RemoteTestFlight, [](std::string_view op, const RemoteTestFlight& t, const HostParts&, const Effects& e) {
            return message(op, e.updateTestFlight(t.path));
        }>},
    Row{RemoteOp::powerHistory, false,
        with<RemotePowerQuery, [](std::string_view op, const RemotePowerQuery& q, const HostParts&, const Effects&) {
            return message(op, powerHistory(q));
        }>},
    Row{RemoteOp::metrics, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, metricsPage());
        }>},
    Row{RemoteOp::queue, false, plain<[](std::string_view op, const HostParts& h, const Effects&) {
            return message(op, queuePage(h));
        }>},
    Row{RemoteOp::queueAction, true,
        with<RemoteQueueAction, [](std::string_view op, const RemoteQueueAction& a, const HostParts&, const Effects& e) {
            return message(op, e.queueAction(a));
        }>},
    Row{RemoteOp::simShutdown, true, readShutdown},
    Row{RemoteOp::queueMove, true, readMove},
    Row{RemoteOp::external, false, plain<[](std::string_view op, const HostParts&, const Effects&) {
            return message(op, externalSessions());
        }>},
    Row{RemoteOp::externalRead, false, readExternalRead},
    Row{RemoteOp::externalSend, true, readExternalSend},
};

const Row* rowOf(std::string_view op) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.op == op; });
    return row == rows.end() ? nullptr : &*row;
}

}  // namespace

Effects Effects::live() {
    Effects e;
    e.quit = quitApp;
    e.stop = RemoteServices::stop;
    e.clean = RemoteServices::clean;
    e.uninstall = [](const std::string& path, bool quitFirst) { return RemoteServices::uninstall(path, quitFirst); };
    e.updateInstall = [] { return installUpdate(std::nullopt, "iPhone"); };
    e.updateTestFlight = openTestFlight;
    e.proposalAnswer = answerProposal;
    e.netGuard = [](const RemoteNetGuardAction& a) { return NetGuardPush::answer(a, VantorStore::directory(), Clock::now()); };
    e.queueAction = RemoteServices::queueAction;
    e.queueMove = RemoteServices::queueMove;
    e.simShutdown = shutDownSimulator;
    e.externalSend = sendExternal;
    e.quilloKill = killQuillo;
    return e;
}

bool isActing(std::string_view op) {
    const Row* row = rowOf(op);
    return row && row->acting;
}

std::optional<TermMessage> answer(const TermMessage& request, const Term::RemoteGateway::Asker& asker, const HostParts& host,
                                  const Effects& effects) {
    const Row* row = rowOf(request.op);
    if (!row) return std::nullopt;
    std::optional<Work> work = row->read(request, host, effects);
    if (!work) return std::nullopt;
    if (row->acting) (void)recordDeviceRequest(request.op, asker);
    return (*work)();
}

}  // namespace RemoteServices
