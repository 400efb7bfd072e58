// trail-driver book [--asn PATH] [--key-file PATH | --secret-service] [--learning-hours H]
//     Standard input: flow events, one JSON object a line ({"ev":"new"|"addr"|"gone","t":
//     seconds since 1970,"id":flow,"processID":pid,"remoteAddress":"a.b.c.d:port","ai":
//     {"pid":…,"name":…,"cwd":…},"rxBytes":…,"txBytes":…,"provider":"UDP"}), and collector
//     commands ("expect OWNER", "restart-learning", …). A flow without "ai" is attributed
//     over /proc by its processID. Saves after each alert, command and roll and at the end.
//     The key signing the known owners: 64 hexadecimal digits in a file, or the Secret
//     Service of the session bus; without one (or refused) the table is saved unsigned.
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

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <stdexcept>
#include <unordered_map>

namespace {

struct Options {
    std::optional<std::string> asn;
    std::optional<std::string> keyFile;
    bool secretService = false;
    double learningHours = 24;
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
        : key_(std::move(key)),
          learningSeconds_(options.learningHours * 3600),
          attribution_(VantorConfig::load().agentCommands, VantorConfig::load().agentArgumentMarkers,
                       NetTrailProcesses::readers()) {
        if (options.asn) table_ = AsnTable::load(*options.asn);
        if (!table_) std::fprintf(stderr, "owner table missing\n");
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

private:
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
                case NetTrailCommand::Kind::selfTest:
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
                default: break;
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
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), [&](std::string_view l) { collector.line(l); });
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
