// trail-driver book [--asn PATH] [--key-file PATH | --secret-service] [--learning-hours H]
//                  [--selftest-program PATH]
//     Standard input: flow events, one JSON object a line ({"ev":"new"|"addr"|"gone","t":
//     seconds since 1970,"id":flow,"processID":pid,"remoteAddress":"a.b.c.d:port","ai":
//     {"pid":…,"name":…,"cwd":…},"rxBytes":…,"txBytes":…,"provider":"UDP"}), and collector
//     commands ("expect OWNER", "restart-learning", …). A flow without "ai" is attributed
//     over /proc by its processID. Saves after each alert, command and roll and at the end.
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
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/KnownOwnersStart.hpp"
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailBook.hpp"
#include "VantorCore/NetTrail/NetTrailCommand.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailKey.hpp"
#include "VantorCore/NetTrail/NetTrailLines.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"
#include "VantorCore/NetTrail/NetTrailSaving.hpp"
#include "VantorCore/NetTrail/NetTrailSelfTestRun.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_map>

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

class Collector {
public:
    Collector(const Options& options, std::optional<std::string> key)
        : selfTestProgram_(options.selfTestProgram),
          key_(std::move(key)),
          learningSeconds_(options.learningHours * 3600),
          attribution_(VantorConfig::load().agentCommands, VantorConfig::load().agentArgumentMarkers,
                       NetTrailProcesses::readers()) {
        if (options.asn) table_ = AsnTable::load(*options.asn);
        if (!table_) std::fprintf(stderr, "owner table missing\n");
        health_.macBuild = NetTrailHealth::currentMacBuild();
        if (!table_) health_.detail.push_back("owner table missing");
        freshKnown_ = !Files::exists(NetTrailFiles::known());
        KnownOwnersStart start = startingKnownOwners(key_, Clock::now(), learningSeconds_);
        known_ = std::move(start.table);
        if (start.tampered) {
            say({NetTrailMessage::Kind::tampered, {}, {}, {}});
            NetTrailSaving::saveKnown(known_, key_);
        }
    }

    void line(std::string_view text) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.starts_with('{')) return event(text);
        if (std::optional<NetTrailCommand> command = NetTrailCommand::parse(text)) run(*command);
    }

    void finish() { save(); }

    // When the running self-test is due, in monotonic seconds; none while none runs.
    std::optional<double> selfTestDue() const {
        return selfTest_ ? std::optional(selfTest_->due()) : std::nullopt;
    }

    // Checks the running self-test once it is due.
    void checkSelfTest() {
        if (!selfTest_ || Clock::monotonicSeconds() < selfTest_->due()) return;
        std::vector<std::string> failures = selfTest_->check();
        std::size_t probes = selfTest_->expected().size();
        selfTest_.reset();
        markSelfTest(health_, failures, probes, normalState(), Clock::now());
        publishHealth();
    }

private:
    // The collector's state when nothing else is wrong: degraded without an owner table or a key.
    NetTrailHealth::State normalState() const {
        return table_ && key_ ? NetTrailHealth::State::ok : NetTrailHealth::State::degraded;
    }

    void publishHealth() {
        auto [asked, unknownChain] = attribution_.counters();
        health_.takeAttribution(asked, unknownChain);
        health_.updated = Clock::now();
        NetTrailFiles::write(health_, NetTrailFiles::health());
        say({NetTrailMessage::Kind::health, health_, {}, {}});
    }

    void startSelfTest() {
        if (selfTest_) return;  // one at a time
        try {
            selfTest_ = std::make_unique<NetTrailSelfTestRun>(selfTestProgram_);
        } catch (const NetTrailSelfTestError& e) {
            markSelfTestNotRun(health_, e.what());
            publishHealth();
        }
    }

    // The port of "a.b.c.d:port" or "[v6]:port"; 0 without one.
    static std::uint16_t portOf(std::string_view endpoint) {
        std::size_t colon = endpoint.rfind(':');
        if (colon == std::string_view::npos) return 0;
        bool bracketed = endpoint.starts_with('[') && colon > 0 && endpoint[colon - 1] == ']';
        if (!bracketed && endpoint.find(':') != colon) return 0;  // bare IPv6, no port
        unsigned port = 0;
        std::string_view digits = endpoint.substr(colon + 1);
        if (digits.empty() || digits.size() > 5) return 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            port = port * 10 + static_cast<unsigned>(c - '0');
        }
        return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    }

    // A flow event of the self-test's child: kept for its check, never booked.
    bool tookForSelfTest(const Json::Value& v) {
        if (!selfTest_) return false;
        std::optional<Json::Value> pidValue = v.member("processID");
        std::int32_t pid = pidValue ? static_cast<std::int32_t>(pidValue->asInteger()) : 0;
        if (!selfTest_->isChilds(pid)) return false;
        std::optional<Json::Value> endpoint = v.member("remoteAddress");
        if (std::optional<NetAddress> address = usable(endpoint)) {
            std::optional<Json::Value> tx = v.member("txBytes"), provider = v.member("provider");
            bool udp = provider && provider->asText() == "UDP";
            selfTest_->see({pid, *address, portOf(endpoint->asText()), tx ? tx->asUnsigned() : 0,
                            udp ? IPPROTO_UDP : IPPROTO_TCP});
        }
        return true;
    }

    void save() {
        if (!book_) return NetTrailSaving::saveKnown(known_, key_);
        NetTrailSaving::saveDay(book_->day());
        NetTrailSaving::saveKnown(book_->known(), key_);
    }

    void run(const NetTrailCommand& command) {
        if (book_) {
            switch (command.kind) {
                case NetTrailCommand::Kind::expect: book_->expect(command.owner, true); break;
                case NetTrailCommand::Kind::unexpect: book_->expect(command.owner, false); break;
                case NetTrailCommand::Kind::restartLearning: book_->restartLearning(Clock::now()); break;
                case NetTrailCommand::Kind::selfTest: startSelfTest(); break;
                case NetTrailCommand::Kind::reload: break;
            }
        } else {
            switch (command.kind) {
                case NetTrailCommand::Kind::expect:
                    if (std::find(known_.expected.begin(), known_.expected.end(), command.owner) ==
                        known_.expected.end())
                        known_.expected.push_back(command.owner);
                    break;
                case NetTrailCommand::Kind::unexpect: std::erase(known_.expected, command.owner); break;
                case NetTrailCommand::Kind::restartLearning: known_.learningSince = Clock::now(); break;
                case NetTrailCommand::Kind::selfTest: startSelfTest(); break;
                case NetTrailCommand::Kind::reload: break;
            }
        }
        save();
    }

    NetTrailBook& bookAt(Date at) {
        if (!book_) {
            // A table made now starts its learning period with the first event.
            if (freshKnown_) known_.learningSince = at;
            std::string key = NetTrailFiles::dayString(at);
            NetTrailDay day = NetTrailSaving::storedDay(key).value_or(NetTrailDay::opened(key, at));
            book_.emplace(std::move(day), std::move(known_), NetTrailSaving::storedDay);
        }
        return *book_;
    }

    static std::optional<NetAddress> usable(const std::optional<Json::Value>& v) {
        if (!v) return std::nullopt;
        std::optional<NetAddress> a = NetAddress::fromEndpoint(v->asText());
        if (!a) return std::nullopt;
        std::string text = a->description();
        if (text == "0.0.0.0" || text == "::") return std::nullopt;
        return a;
    }

    void event(std::string_view text) try {
        Json::Value v = Json::Value::parse(text, Json::Form::store);
        std::optional<Json::Value> ev = v.member("ev"), t = v.member("t"), id = v.member("id");
        if (!ev || !t) return;
        if (tookForSelfTest(v)) return;
        std::string kind = ev->asText();
        Date at = Clock::fromSecondsSince1970(t->asReal());
        NetTrailBook& book = bookAt(at);
        if (std::optional<NetTrailDay> closed = book.rollIfNeeded(at)) {
            NetTrailSaving::saveDay(*closed);
            save();
        }
        if (!id) return;
        std::int64_t flow = id->asInteger();
        std::optional<Json::Value> pidValue = v.member("processID");
        std::int32_t pid = pidValue ? static_cast<std::int32_t>(pidValue->asInteger()) : 0;
        std::optional<NetAddress> address = usable(v.member("remoteAddress"));

        if (kind == "new") {
            std::optional<NetTrailSession> session;
            std::optional<Json::Value> ai = v.member("ai");
            std::optional<Json::Value> aiPid = ai && ai->isObject() ? ai->member("pid") : std::nullopt;
            if (aiPid) {
                std::optional<Json::Value> name = ai->member("name"), cwd = ai->member("cwd");
                session = NetTrailSession{name ? name->asText() : "?", static_cast<std::int32_t>(aiPid->asInteger()),
                                          0,
                                          cwd ? std::optional(cwd->asText()) : std::nullopt,
                                          std::nullopt,
                                          std::nullopt};
            } else {
                session = attribution_.session(pid, true);
            }
            keep(flow, std::move(session));
            if (address) connect(flow, *address, at);
        } else if (kind == "addr") {
            if (address) connect(flow, *address, at);
        } else if (kind == "gone") {
            std::optional<NetTrailSession> session;
            if (auto found = flows_.find(flow); found != flows_.end()) {
                session = std::move(found->second.session);
                ages_.erase(found->second.age);
                flows_.erase(found);
            }
            auto bytes = [&](const char* key) {
                std::optional<Json::Value> b = v.member(key);
                return b ? b->asUnsigned() : 0;
            };
            std::optional<Json::Value> provider = v.member("provider");
            bool udp = provider && provider->asText() == "UDP" && !address;
            book.closed(flow, session, bytes("rxBytes"), bytes("txBytes"), udp, at);
        }
    } catch (const Json::JsonError&) {
        // A line that is not an event of the expected form is skipped.
    }

    // Flows between "new" and "gone", as many as the book holds: past that the oldest goes.
    void keep(std::int64_t flow, std::optional<NetTrailSession> session) {
        if (auto found = flows_.find(flow); found != flows_.end()) {
            ages_.erase(found->second.age);
            flows_.erase(found);
        }
        if (flows_.size() >= NetTrailBook::openLimit) {
            flows_.erase(ages_.front());
            ages_.pop_front();
        }
        ages_.push_back(flow);
        flows_.emplace(flow, OpenFlow{std::move(session), std::prev(ages_.end())});
    }

    void connect(std::int64_t flow, const NetAddress& address, Date at) {
        auto found = flows_.find(flow);
        if (found == flows_.end()) return;
        std::optional<NetOwner> owner = table_ ? table_->owner(address) : std::nullopt;
        std::optional<NetTrailAlert> alert =
            book_->connection(flow, found->second.session, address, owner, std::nullopt, at);
        if (!alert) return;
        say({NetTrailMessage::Kind::alert, {}, *alert, {}});
        save();
    }

    std::string selfTestProgram_;
    std::unique_ptr<NetTrailSelfTestRun> selfTest_;
    NetTrailHealth health_;
    std::optional<std::string> key_;
    double learningSeconds_;
    NetTrailAttribution attribution_;
    std::optional<AsnTable> table_;
    bool freshKnown_ = false;
    KnownOwners known_;  // until the first event makes the book
    std::optional<NetTrailBook> book_;
    struct OpenFlow {
        std::optional<NetTrailSession> session;
        std::list<std::int64_t>::iterator age;
    };
    std::unordered_map<std::int64_t, OpenFlow> flows_;
    std::list<std::int64_t> ages_;  // open flows, oldest first
};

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
    Collector collector(options, std::move(key));
    NetTrailLines lines(NetTrailLines::commandLimit);
    char buffer[65536];
    for (;;) {
        std::optional<double> due = collector.selfTestDue();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int timeout = due ? static_cast<int>(std::max(0.0, *due - Clock::monotonicSeconds()) * 1000) + 1 : -1;
        int ready = ::poll(&input, 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        collector.checkSelfTest();
        if (ready <= 0) continue;
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), [&](std::string_view l) { collector.line(l); });
    }
    while (std::optional<double> due = collector.selfTestDue()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, *due - Clock::monotonicSeconds()) + 0.001));
        collector.checkSelfTest();
    }
    collector.finish();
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
