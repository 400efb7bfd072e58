// The session host's answer to paired devices' requests: each op of the table answered
// under its op with its reply's type, which requests get no reply, the replies' sessions,
// and the line each acting request leaves with the device that asked, before it acts.

#include "ChildProcess.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/Wire/RemoteAI.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteCleanup.hpp"
#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemoteStatusRows.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemotePowerHistory.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Quillo/QuilloWire.hpp"
#include "VantorCore/Updates/RemoteUpdates.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace remoteDispatchTest {
namespace {

using Term::TermMessage;

// The device record must repeat these three values: the id as `device`, the name as `name` and the
// flag as `relayed`.
const Term::RemoteGateway::Asker phone{"a2V5LW9mLXBob25l", "Anna's iPhone", true};

// Data and session stay unset unless given, so a test can tell a missing payload from an
// unreadable one.
TermMessage request(std::string_view op, std::optional<std::string> data = std::nullopt,
                    std::optional<std::string> session = std::nullopt) {
    TermMessage m;
    m.op = std::string(op);
    m.data = std::move(data);
    m.session = std::move(session);
    return m;
}

// Throws when the payload cannot be written as JSON, so a test stops there instead of sending a
// request without data.
template <class T> std::string json(const T& payload) { return Json::toJson(payload, Json::Form::wire).value(); }

// Whether the reply's payload reads as the op's reply type.
using Reads = bool (*)(const TermMessage&);
// Each instance has the same signature, which lets one table hold checks for different reply
// types.
template <class T> bool reads(const TermMessage& reply) { return RemotePayload::payload<T>(reply).has_value(); }

// One request of each op with a payload it reads, and the type its reply is read as.
struct Asked {
    TermMessage request;
    // A check run on the reply, not the reply itself.
    Reads reply;
};

// The first test runs this table with nearly all effects live, so the acting requests name targets
// such as NO-SUCH-JOB or /opt/no-such-app-here. Such a request is well formed and still gets a
// reply of its type, one that can report failure. `reaped` is a process number as text, pasted
// into the stop request and converted for the quit request; it must be a plain number. quilloKill
// is left out because the tests handle its reply separately.
std::vector<Asked> everyOp(const std::string& reaped) {
    const double now = Clock::secondsSince1970(Clock::now());
    // One day in steps of 3600 seconds, which makes 24 steps.
    const RemotePowerQuery power{Clock::fromSecondsSince1970(now - 86400), Clock::fromSecondsSince1970(now), 3600, "UTC"};
    return {
        {request(RemoteOp::quillo), reads<std::vector<QuilloTerminal>>},
        {request(RemoteOp::quilloAgents), reads<QuilloAgentList>},
        {request(RemoteOp::status), reads<RemoteStatus>},
        {request(RemoteOp::ai), reads<RemoteAI>},
        {request(RemoteOp::proposalAnswer, json(RemoteProposalAnswer{"P1", "/opt/Writer", true})), reads<RemoteResult>},
        {request(RemoteOp::netGuard, R"({"action":"resume"})"), reads<RemoteResult>},
        {request(RemoteOp::running), reads<std::vector<RemoteRunningApp>>},
        {request(RemoteOp::quit, json(RemoteQuit{"Writer", "/opt/Writer", std::nullopt, std::stoi(reaped), false})),
         reads<RemoteResult>},
        {request(RemoteOp::stop, R"({"pid":)" + reaped + "}"), reads<RemoteResult>},
        {request(RemoteOp::history), reads<std::vector<RemoteAction>>},
        {request(RemoteOp::cleanup), reads<std::vector<RemoteCleanupItem>>},
        {request(RemoteOp::clean, R"({"ids":["no-such-item"]})"), reads<RemoteCleanResult>},
        {request(RemoteOp::updates), reads<RemoteUpdates>},
        {request(RemoteOp::disks), reads<std::vector<RemoteDisk>>},
        {request(RemoteOp::apps), reads<std::vector<RemoteInstalledApp>>},
        {request(RemoteOp::uninstall, R"({"path":"/opt/no-such-app-here","quitFirst":false})"), reads<RemoteResult>},
        {request(RemoteOp::updateInstall), reads<RemoteResult>},
        {request(RemoteOp::updateTestFlight, R"({"path":"/opt/Tool"})"), reads<RemoteResult>},
        {request(RemoteOp::powerHistory, json(power)), reads<RemotePowerHistory>},
        {request(RemoteOp::metrics), reads<RemoteMetrics>},
        {request(RemoteOp::queue), reads<RemoteQueue>},
        {request(RemoteOp::queueAction, R"({"id":"NO-SUCH-JOB","now":true})"), reads<RemoteResult>},
        {request(RemoteOp::simShutdown, R"({"udid":"NO-SUCH-DEVICE"})"), reads<RemoteResult>},
        {request(RemoteOp::queueMove, R"({"id":"NO-SUCH-JOB","to":"last"})"), reads<RemoteResult>},
        {request(RemoteOp::external), reads<std::vector<ExternalSession>>},
        {request(RemoteOp::externalRead, std::nullopt, "%99"), reads<RemoteResult>},
        {request(RemoteOp::externalSend, R"({"text":"ls"})", "%99"), reads<RemoteResult>},
    };
}

// Spelled out rather than taken from the RemoteOp constants, so a changed constant shows up as a
// difference. Twelve of the thirteen are in the table of everyOp; vantor.quillo.kill is added by
// the tests themselves. A new acting op has to be entered here as well.
const std::set<std::string> actingOps = {"vantor.quit",           "vantor.stop",          "vantor.clean",
                                         "vantor.uninstall",      "vantor.update.install", "vantor.update.testflight",
                                         "vantor.queue.action",   "vantor.queue.move",    "vantor.sim.shutdown",
                                         "vantor.external.send",  "vantor.proposal.answer", "vantor.netguard",
                                         "vantor.quillo.kill"};

// The record's lines, oldest first. A file that does not exist gives an empty list, the same as an
// empty file. Several tests compare the size with an exact number, so they must start without a
// record.
std::vector<std::string> deviceLines() {
    std::vector<std::string> lines;
    std::istringstream in(Files::read(RemoteIdentity::path("device-requests.jsonl")).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RemoteDispatch, EachOpOfTheTableAnswersUnderItsOpWithItsReplysType) {
    TestFolder scratch;
    // Outside terminals are looked for on a tmux server of the test's own, which does not run.
    ::setenv("TMUX_TMPDIR", scratch.path().c_str(), 1);
    ::unsetenv("TMUX");
    // The product's update is looked for in a folder of the test's own, never on this machine.
    RemoteServices::Effects effects = RemoteServices::Effects::live();
    effects.updateInstall = [&] {
        RemoteServices::UpdateSource source;
        // The folder is empty, so there is no update to install, and the reply must still read as
        // a RemoteResult.
        source.roots = {scratch.path().string()};
        return RemoteServices::installUpdate(std::nullopt, "iPhone", source);
    };
    const std::vector<Asked> asked = everyOp(std::to_string(reapedPid()));
    std::set<std::string> acting;
    for (const Asked& a : asked) {
        SCOPED_TRACE(a.request.op);
        const std::optional<TermMessage> reply = RemoteServices::answer(a.request, phone, {}, effects);
        // Stops the test at the first op without a reply, because the checks below read from it;
        // the trace above names the op.
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->op, a.request.op);
        // The two requests for terminal "%99" must get that session back, and the others must get
        // none.
        EXPECT_EQ(reply->session, a.request.session);
        EXPECT_TRUE(a.reply(*reply)) << reply->data.value_or("");
        if (RemoteServices::isActing(a.request.op)) acting.insert(a.request.op);
    }
    // Fails when an entry is added to or dropped from the table, so the number has to change with
    // it.
    EXPECT_EQ(asked.size(), 27u);

    // Ending a multiplexer terminal with no multiplexer here is the one error reply.
    const std::optional<TermMessage> killed =
        RemoteServices::answer(request(RemoteOp::quilloKill, R"({"address":"A:0","observe":false,"cols":80,"rows":24})"), phone);
    // This failure comes back under the op "error" with a text and no data, unlike a refused
    // RemoteResult, which keeps its own op.
    ASSERT_TRUE(killed);
    EXPECT_EQ(killed->op, "error");
    EXPECT_FALSE(killed->error.value_or("").empty());
    EXPECT_FALSE(killed->data);
    acting.insert(std::string(RemoteOp::quilloKill));
    EXPECT_TRUE(RemoteServices::isActing(RemoteOp::quilloKill));

    // Compares both ways: an op wrongly treated as acting fails here just as one that is missing.
    EXPECT_EQ(acting, actingOps);
    // Each acting request left one line, a reading one none.
    EXPECT_EQ(deviceLines().size(), actingOps.size());
}

TEST(RemoteDispatch, EveryActingRequestFindsItsDevicesLineInPlaceWhenItActs) {
    std::vector<std::string> found;  // the ops whose effect found their own line last in the record
    // Runs inside an effect, so it sees the record as it stands at the moment of acting. The
    // newest line must already carry this op and this device. If the record is empty or holds
    // another line, the op is not noted and the comparison at the end fails.
    auto acts = [&](std::string_view op) {
        const std::vector<std::string> lines = deviceLines();
        if (lines.empty()) return;
        const Json::Value line = Json::Value::parse(lines.back(), Json::Form::wire);
        if (line.member("op")->asText() == op && line.member("name")->asText() == phone.name &&
            line.member("device")->asText() == phone.id)
            found.emplace_back(op);
    };
    // Each acting op gets an effect that only looks at the record, so nothing on the machine is
    // touched. An acting op added later needs its effect here too.
    RemoteServices::Effects e;
    const RemoteResult done{true, "done", {}, {}, {}, {}};
    // The comma operator first checks the record and then gives `done` as the result; the effects
    // below work the same way.
    e.quit = [&](const RemoteQuit&) { return acts(RemoteOp::quit), done; };
    e.stop = [&](const RemoteStop&) { return acts(RemoteOp::stop), done; };
    e.clean = [&](const std::vector<std::string>&) { return acts(RemoteOp::clean), RemoteCleanResult{}; };
    e.uninstall = [&](const std::string&, bool) { return acts(RemoteOp::uninstall), done; };
    e.updateInstall = [&] { return acts(RemoteOp::updateInstall), done; };
    e.updateTestFlight = [&](const std::string&) { return acts(RemoteOp::updateTestFlight), done; };
    e.proposalAnswer = [&](const RemoteProposalAnswer&) { return acts(RemoteOp::proposalAnswer), done; };
    e.netGuard = [&](const RemoteNetGuardAction&) { return acts(RemoteOp::netGuard), done; };
    e.queueAction = [&](const RemoteQueueAction&) { return acts(RemoteOp::queueAction), done; };
    e.queueMove = [&](const std::string&, JobQueue::Move) { return acts(RemoteOp::queueMove), done; };
    e.simShutdown = [&](const std::optional<RemoteSimulatorShutdown>&) { return acts(RemoteOp::simShutdown), done; };
    e.externalSend = [&](const std::string&, const std::string&) { return acts(RemoteOp::externalSend), done; };
    e.quilloKill = [&](const std::string&, const RemoteServices::HostParts&) {
        acts(RemoteOp::quilloKill);
        // The variant holds either a list of terminals or a text. An empty list is enough, since
        // the test only asks that a reply comes.
        return std::variant<std::vector<QuilloTerminal>, std::string>(std::vector<QuilloTerminal>{});
    };
    std::vector<TermMessage> requests;
    // The process number can be made up because the quit and stop effects above signal nothing.
    for (const Asked& a : everyOp("12345"))
        if (RemoteServices::isActing(a.request.op)) requests.push_back(a.request);
    requests.push_back(request(RemoteOp::quilloKill, R"({"address":"A:0","observe":false,"cols":80,"rows":24})"));
    // Requests are answered one after another, so the last line of the record belongs to the
    // request being carried out.
    for (const TermMessage& m : requests) EXPECT_TRUE(RemoteServices::answer(m, phone, {}, e)) << m.op;
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), actingOps);
    // The set above hides repeats; this count shows that each effect ran once, and the next that
    // each request left one line.
    EXPECT_EQ(found.size(), actingOps.size());
    EXPECT_EQ(deviceLines().size(), actingOps.size());
}

TEST(RemoteDispatch, RequestsThatCannotBeReadGetNoReplyAndLeaveNoLine) {
    // Covers unknown ops and one in the wrong case, payloads that are missing, broken or of the
    // wrong type, an empty id list, a missing session and an unknown move. An id that merely
    // matches nothing is different and does get a reply, as in everyOp. No effects are passed in,
    // so these requests must be turned away before anything acts.
    for (const TermMessage& m : {request("vantor.nonsense"), request("vantor.STATUS"), request(RemoteOp::quit),
                                 request(RemoteOp::quit, "{not json"), request(RemoteOp::uninstall, R"({"path":3})"),
                                 request(RemoteOp::clean, R"({"ids":[]})"), request(RemoteOp::powerHistory, "[]"),
                                 request(RemoteOp::externalRead), request(RemoteOp::externalSend, R"({"text":"ls"})"),
                                 request(RemoteOp::queueMove, R"({"id":"X","to":"top"})"),
                                 request(RemoteOp::queueAction, R"({"id":7})")}) {
        EXPECT_FALSE(RemoteServices::answer(m, phone)) << m.op << " " << m.data.value_or("");
    }
    // Several of these ops are acting ones, so an empty record shows that a request is read and
    // accepted before its line is written.
    EXPECT_TRUE(deviceLines().empty());
}

TEST(RemoteDispatch, AnActingRequestIsRecordedWithItsDeviceBeforeItsAnswer) {
    const std::string nowhere = "/opt/no-such-app-here";
    const std::optional<TermMessage> reply =
        RemoteServices::answer(request(RemoteOp::uninstall, R"({"path":")" + nowhere + R"(","quitFirst":true})"), phone);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->op, RemoteOp::uninstall);
    EXPECT_FALSE(reply->session);
    const std::optional<RemoteResult> result = RemotePayload::payload<RemoteResult>(*reply);
    ASSERT_TRUE(result);
    // A refusal is an ordinary reply: it keeps the op and carries `ok` false with a message.
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->message, "No such app is installed on this Mac");

    const std::vector<std::string> lines = deviceLines();
    // The uninstall failed and is recorded all the same, because the line stands for the request
    // and not for its outcome.
    ASSERT_EQ(lines.size(), 1u);
    const Json::Value line = Json::Value::parse(lines[0], Json::Form::wire);
    EXPECT_EQ(line.member("device")->asText(), phone.id);
    EXPECT_EQ(line.member("name")->asText(), "Anna's iPhone");
    EXPECT_EQ(line.member("op")->asText(), "vantor.uninstall");
    EXPECT_TRUE(line.member("relayed")->asBool());
    // Leaves ten minutes either way, so a slow run does not fail while a wrong unit or epoch
    // would.
    EXPECT_LT(std::abs(Clock::secondsSince1970(line.member("date")->asDate()) - Clock::secondsSince1970(Clock::now())), 600);
    struct stat st {};
    ASSERT_EQ(::stat(RemoteIdentity::path("device-requests.jsonl").c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be exactly read and write for the
    // owner, with nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Reading requests leave no line.
    ASSERT_TRUE(RemoteServices::answer(request(RemoteOp::history), phone));
    EXPECT_EQ(deviceLines().size(), 1u);
}

TEST(RemoteDispatch, AnInternetGuardCommandIsAnsweredByTheGuardAndRecordedWithTheDevice) {
    const TermMessage pause = request(RemoteOp::netGuard, R"({"action":"pause","minutes":15})");
    // The checks count from here, so lines already in the record do not matter.
    const std::size_t before = deviceLines().size();
    auto answered = [&] {
        const std::optional<TermMessage> reply = RemoteServices::answer(pause, phone);
        EXPECT_TRUE(reply);
        // ASSERT_TRUE returns without a value and cannot be used in a lambda that returns one, so
        // a missing reply is noted above and an empty result handed back.
        if (!reply) return RemoteResult{};
        EXPECT_EQ(reply->op, RemoteOp::netGuard);
        return RemotePayload::payload<RemoteResult>(*reply).value_or(RemoteResult{});
    };
    // Needs a store without a guard status file; that file is written only below, and the same
    // request is then accepted.
    const RemoteResult off = answered();
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.message, "The internet guard is not running on this Mac");

    NetGuardStatus guard;
    guard.enabled = true;
    guard.active = "eth";
    guard.date = Clock::now();
    guard.links = {{{"eth", "Wired", "eth0", true, false}, true, false, NetGuardHealth::ok, std::nullopt}};
    const std::filesystem::path directory = VantorStore::directory();
    std::filesystem::create_directories(directory);
    // The status file alone makes the guard count as running; the test starts no guard.
    ASSERT_TRUE(Files::writeAtomically(directory / NetGuardFiles::statusName, *Json::toJson(guard, Json::Form::reference)));
    const RemoteResult paused = answered();
    EXPECT_TRUE(paused.ok) << paused.message;
    // The 15 comes from the request's `minutes`.
    EXPECT_EQ(paused.message, "Guard paused for 15 min");

    const std::vector<std::string> lines = deviceLines();
    // Both the refused and the accepted command leave a line, hence two more.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(Json::Value::parse(lines.back(), Json::Form::wire).member("op")->asText(), "vantor.netguard");
}

TEST(RemoteDispatch, TheDeviceRecordIsKeptToAboutOneMebibyte) {
    RemoteIdentity::ensureDirectory();
    // One mebibyte is 1,048,576 bytes, so this is over the limit by 51,424.
    const std::string big(1'100'000, 'x');
    ASSERT_TRUE(Files::writeAtomically(RemoteIdentity::path("device-requests.jsonl"), big));
    ASSERT_TRUE(RemoteServices::answer(request(RemoteOp::updateTestFlight, R"({"path":"/opt/Tool.app"})"), phone));
    // The old record is moved aside whole, and the new one starts with only the line of this
    // request.
    EXPECT_EQ(Files::read(RemoteIdentity::path("device-requests.jsonl.1")).value_or("").size(), big.size());
    EXPECT_EQ(deviceLines().size(), 1u);
}

TEST(RemoteDispatch, HistoryAndPowerHistoryAnswerUnderTheirOps) {
    // The reply must hold exactly one action, so the store's log has to be empty before this.
    VantorStore::log({Clock::now(), "owner", "quit_app", 12, "Writer", "iPhone"});
    std::optional<TermMessage> reply = RemoteServices::answer(request(RemoteOp::history), phone);
    ASSERT_TRUE(reply);
    const auto actions = RemotePayload::payload<std::vector<RemoteAction>>(*reply);
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->size(), 1u);
    EXPECT_EQ(actions->at(0).kind, "quit_app");

    // A step of 0 over a hundred years is widened to at most 100 bars.
    const double now = Clock::secondsSince1970(Clock::now());
    // A hundred years are 3,155,760,000 seconds, so 100 bars means each covers at least 31,557,600
    // seconds, about a year. The zone name is not a real one, and the query must still be
    // answered.
    const RemotePowerQuery query{Clock::fromSecondsSince1970(now - 100 * 365.25 * 86400), Clock::fromSecondsSince1970(now), 0,
                                 "Nowhere/Else"};
    reply = RemoteServices::answer(request(RemoteOp::powerHistory, Json::toJson(query, Json::Form::wire)), phone);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->op, RemoteOp::powerHistory);
    const auto history = RemotePayload::payload<RemotePowerHistory>(*reply);
    ASSERT_TRUE(history);
    // Only an upper bound: with no power data recorded here, fewer bars or none would pass as
    // well.
    EXPECT_LE(history->bars.size(), 100u);
}

}  // namespace
}  // namespace remoteDispatchTest
