// trail-driver book [--asn PATH] [--key-file PATH | --secret-service] [--learning-hours H]
//                  [--selftest-program PATH]
//     Standard input: flow events, one JSON object a line ({"ev":"new"|"addr"|"gone","t":
//     seconds since 1970,"id":flow,"processID":pid,"remoteAddress":"a.b.c.d:port","ai":
//     {"pid":…,"name":…,"cwd":…},"rxBytes":…,"txBytes":…,"provider":"UDP"}), and collector
//     commands ("expect OWNER", "restart-learning", …). A flow without "ai" is attributed
//     over /proc by its processID. A finished day is written when the next one begins; the
//     open day and the known owners after each alert and command, at most once a minute
//     otherwise, and at the end.
//     The key signing the known owners: 64 hexadecimal digits in a file, or the Secret
//     Service of the session bus; without one (or refused) the table is saved unsigned.
//     "selftest" runs the collector's self-test: loopback listeners and the child
//     `PROGRAM nettrail-selftest P4 P6 PU` (PROGRAM: the built tavvan unless given). Events
//     of the child's pid are its flows (port from "remoteAddress", bytes from "txBytes",
//     "provider" "UDP" for UDP) and stay out of the trail; 5 s after the start they are
//     compared with the expected ones, the health is written to nettrail/health.json and
//     printed as a `health` line (also when the run could not start). A run still going at
//     the end of the input is checked when due before the driver ends.
// trail-driver delete-all

#include "TrailBook.hpp"

#include "Platform/Files.hpp"
#include "Platform/SecretService.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/KnownOwnersStart.hpp"
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailCommand.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailKey.hpp"
#include "VantorCore/NetTrail/NetTrailLines.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"
#include "VantorCore/NetTrail/NetTrailSaving.hpp"
#include "VantorCore/NetTrail/NetTrailRecorder.hpp"
#include "VantorCore/NetTrail/NetTrailRecording.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

struct Options {
    std::optional<std::string> asn;
    std::optional<std::string> keyFile;
    bool secretService = false;
    double learningHours = 24;
    std::string selfTestProgram = TAVVAN_BINARY;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--secret-service") {
            o.secretService = true;
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError("missing value of " + a);
        const std::string& value = args[++i];
        if (a == "--asn") {
            o.asn = value;
        } else if (a == "--key-file") {
            o.keyFile = value;
        } else if (a == "--selftest-program") {
            o.selfTestProgram = value;
        } else if (a == "--learning-hours") {
            char* end = nullptr;
            double hours = std::strtod(value.c_str(), &end);
            o.learningHours = end != value.c_str() && *end == '\0' ? hours : 24;
        } else {
            throw UsageError("unknown argument: " + a);
        }
    }
    return o;
}

// 64 hexadecimal digits (a line feed after them allowed): the 32 key bytes.
std::string keyFromFile(const std::string& path) {
    std::optional<std::string> text = Files::read(path);
    if (!text) throw UsageError("cannot read the key file");
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    if (text->size() != 64) throw UsageError("the key file must hold 64 hexadecimal digits");
    std::string key;
    for (std::size_t i = 0; i < 64; i += 2) {
        unsigned byte = 0;
        if (std::sscanf(text->c_str() + i, "%2x", &byte) != 1) throw UsageError("the key file is not hexadecimal");
        key.push_back(static_cast<char>(byte));
    }
    return key;
}

void say(const NetTrailMessage& message) {
    std::string line = message.line();
    if (line.empty()) return;
    line.push_back('\n');
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
}

// The recorder as the driver sets it up: the book begins with the first event; a flow
// without a recorded session is attributed over /proc by its process.
std::unique_ptr<NetTrailRecorder> recorder(const Options& options, std::optional<std::string> key,
                                           NetTrailAttribution& attribution) {
    NetTrailRecorder::Setup setup;
    if (options.asn) setup.table = AsnTable::load(*options.asn);
    if (!setup.table) std::fprintf(stderr, "owner table missing\n");
    setup.health.macBuild = NetTrailHealth::currentMacBuild();
    if (!setup.table) setup.health.detail.push_back("owner table missing");
    setup.knownIsNew = !Files::exists(NetTrailFiles::known());
    double learningSeconds = options.learningHours * 3600;
    KnownOwnersStart start = startingKnownOwners(key, Clock::now(), learningSeconds);
    setup.known = std::move(start.table);
    setup.key = std::move(key);
    setup.findSession = [&attribution](const NetTrailFlowEvent& event, bool count) {
        return attribution.session(event.effectivePid(), count);
    };
    setup.attributionCounters = [&attribution] { return attribution.counters(); };
    setup.selfTestProgram = options.selfTestProgram;
    auto made = std::make_unique<NetTrailRecorder>(std::move(setup), say);
    if (start.tampered) {
        say({NetTrailMessage::Kind::tampered, {}, {}, {}});
        made->save(true);
    }
    return made;
}

void line(NetTrailRecorder& recorder, std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.starts_with('{')) {
        if (std::optional<NetTrailFlowEvent> event = NetTrailRecording::parse(text)) recorder.flow(*event);
        return;
    }
    if (std::optional<NetTrailCommand> command = NetTrailCommand::parse(text)) recorder.command(*command);
}

}  // namespace

int runTrailBook(const std::vector<std::string>& args) try {
    Options options = parseOptions(args);
    std::optional<std::string> key;
    if (options.keyFile) key = keyFromFile(*options.keyFile);
    if (options.secretService) {
        NetTrailKey::Outcome outcome = NetTrailKey::readOrMake(SecretService::sessionBusAddress());
        if (!outcome.key)
            std::fprintf(stderr, "keyring refused the signing key: known list unsigned (%s)\n",
                         outcome.refusal.c_str());
        key = std::move(outcome.key);
    }
    NetTrailFiles::prune(Clock::now(), NetTrailFiles::days());
    const VantorConfig config = VantorConfig::load();
    NetTrailAttribution attribution(config.agentCommands, config.agentArgumentMarkers, NetTrailProcesses::readers());
    std::unique_ptr<NetTrailRecorder> trail = recorder(options, std::move(key), attribution);
    NetTrailLines lines(NetTrailLines::commandLimit);
    char buffer[65536];
    for (;;) {
        std::optional<double> due = trail->selfTestDue();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int timeout = due ? static_cast<int>(std::max(0.0, *due - Clock::monotonicSeconds()) * 1000) + 1 : -1;
        int ready = ::poll(&input, 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        trail->checkSelfTest();
        if (ready <= 0) continue;
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), [&](std::string_view l) { line(*trail, l); });
    }
    while (std::optional<double> due = trail->selfTestDue()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, *due - Clock::monotonicSeconds()) + 0.001));
        trail->checkSelfTest();
    }
    trail->save(true);
    return 0;
} catch (const UsageError& e) {
    std::fprintf(stderr, "trail-driver book: %s\n", e.what());
    return 2;
}

int runTrailDeleteAll(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "trail-driver delete-all: takes no arguments\n");
        return 2;
    }
    NetTrailFiles::deleteAll();
    return 0;
}
