// `tavvan remote dump [--measure]` and `tavvan remote update [--app PATH]`, run by the session
// host's program (tavvan hands them over): what a paired device would be sent, on one line,
// and installing the product's newer release from the command line.

#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Services/RemoteServices.hpp"
#include "TermCore/Status/RemoteMonitorBuilder.hpp"
#include "TermCore/Status/RemoteStatusBuilder.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <chrono>
#include <thread>

namespace tavvan {

namespace {

constexpr int measuredSeconds = 20;

// The message's data as the dump's value: JSON text, or null when it was not written.
void member(Json::Writer& w, const char* key, const Term::TermMessage& message) {
    w.key(key);
    if (message.data) w.text(*message.data);
    else w.null();
}

// A fresh status and metric series over 20 seconds of samples.
std::pair<RemoteStatus, RemoteMetrics> measured() {
    Sampler sampler(VantorConfig::load(), 0);
    (void)sampler.sample();
    MetricHistory history;
    std::optional<VantorSnapshot> last;
    for (int i = 0; i < measuredSeconds; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        last = sampler.sample();
        history.add(*last);
    }
    return {RemoteBuilders::status(*last, RemoteIdentity::deviceName(), Clock::now()),
            RemoteBuilders::metrics(history.points, std::nullopt, std::nullopt)};
}

}  // namespace

int remoteDump(const CommandLine& line) {
    Term::TermMessage status, metrics;
    if (line.hasFlag("--measure")) {
        auto [s, m] = measured();
        status = RemotePayload::message(RemoteOp::status, s);
        metrics = RemotePayload::message(RemoteOp::metrics, m);
    } else {
        // As a device gets it, less what only a running session host follows.
        status = RemotePayload::message(RemoteOp::status, RemoteServices::statusPage(RemoteServices::HostParts{}));
        metrics = RemotePayload::message(RemoteOp::metrics, RemoteServices::metricsPage());
    }
    const Term::TermMessage queue = RemotePayload::message(RemoteOp::queue, RemoteServices::queuePage());
    const Term::TermMessage actions = RemotePayload::message(RemoteOp::history, RemoteServices::actionHistory());
    Json::Writer w(Json::Form::wire);
    w.beginObject();
    member(w, "status", status);
    member(w, "metrics", metrics);
    member(w, "queue", queue);
    member(w, "history", actions);
    w.endObject();
    printLine(w.finish().value_or("{}"));
    return 0;
}

int remoteUpdate(const std::vector<std::string>& words) {
    // words: tavvan remote update [--app PATH]
    const bool plain = words.size() == 3, withApp = words.size() == 5 && words[3] == "--app";
    if (!plain && !withApp) {
        printError("usage: tavvan remote update [--app PATH]");
        return 2;
    }
    const RemoteResult result =
        RemoteServices::installUpdate(withApp ? std::optional<std::string>(words[4]) : std::nullopt, "tavvan");
    printLine(result.message);
    return result.ok ? 0 : 1;
}

}  // namespace tavvan
