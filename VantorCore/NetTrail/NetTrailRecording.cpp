/*
 * Turns one recorded JSON line into a flow event, reading from the outside in: trimming, parsing,
 * the two required members, then the parts that depend on the kind of event. The small readers
 * hand back an optional instead of throwing, so parse can decide member by member what is required
 * and what gets a default. JSON errors that still escape end in parse's own handler, so a damaged
 * line gives none.
 */
#include "VantorCore/NetTrail/NetTrailRecording.hpp"

#include "VantorCore/Json/JsonValue.hpp"

#include <cmath>

namespace NetTrailRecording {

namespace {

// Applies on both sides of 1970. parse tests it as a negated <=, so a NaN is refused too.
constexpr double maxSeconds = 1e11;  // about the year 5138

// The result is a view into the caller's text; a text of blanks alone gives an empty one.
std::string_view trimmed(std::string_view text) {
    const std::string_view blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Each reader gives none when the member is missing or of another type.
template <class Read> auto optionalMember(const Json::Value& object, std::string_view key, Read read)
    -> std::optional<decltype(read(object))> {
    std::optional<Json::Value> member = object.member(key);
    if (!member) return std::nullopt;
    // Caught here rather than left to parse, so a mistyped member costs only that member and not
    // the whole line.
    try {
        return read(*member);
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

std::optional<std::string> text(const Json::Value& object, std::string_view key) {
    return optionalMember(object, key, [](const Json::Value& v) { return v.asText(); });
}
std::optional<double> number(const Json::Value& object, std::string_view key) {
    return optionalMember(object, key, [](const Json::Value& v) { return v.asReal(); });
}
std::optional<std::int64_t> integer(const Json::Value& object, std::string_view key) {
    return optionalMember(object, key, [](const Json::Value& v) { return v.asInteger(); });
}
std::uint64_t count(const Json::Value& object, std::string_view key) {
    return optionalMember(object, key, [](const Json::Value& v) { return v.asUnsigned(); }).value_or(0);
}

// Compares the parsed address's own text, since the endpoint may carry a port as well.
std::optional<NetAddress> usable(const std::optional<std::string>& endpoint) {
    if (!endpoint) return std::nullopt;
    std::optional<NetAddress> address = NetAddress::fromEndpoint(*endpoint);
    if (!address) return std::nullopt;
    std::string form = address->description();
    if (form == "0.0.0.0" || form == "::") return std::nullopt;
    return address;
}

// The start stamp stays 0, so agent "claude" with pid 42 gets the key "claude-42-0".
std::optional<NetTrailSession> recordedSession(const Json::Value& ai) {
    if (!ai.isObject()) return std::nullopt;
    std::optional<std::int64_t> pid = integer(ai, "pid");
    if (!pid) return std::nullopt;
    NetTrailSession session;
    session.agent = text(ai, "name").value_or("?");
    session.pid = static_cast<std::int32_t>(*pid);
    session.folder = text(ai, "cwd");
    return session;
}

}  // namespace

std::uint16_t portOf(std::string_view endpoint) {
    std::size_t colon = endpoint.rfind(':');
    if (colon == std::string_view::npos) return 0;
    bool bracketed = endpoint.starts_with('[') && colon > 0 && endpoint[colon - 1] == ']';
    if (!bracketed && endpoint.find(':') != colon) return 0;  // a bare IPv6 address, no port
    std::string_view digits = endpoint.substr(colon + 1);
    // Five digits at most keep the sum below 100000, so it cannot overflow; "70000" passes here
    // and becomes 0 at the final range check.
    if (digits.empty() || digits.size() > 5) return 0;
    unsigned port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

std::optional<NetTrailFlowEvent> parse(std::string_view line) try {
    line = trimmed(line);
    // Turns away empty lines and other text before the JSON parser is asked.
    if (!line.starts_with('{')) return std::nullopt;
    Json::Value v = Json::Value::parse(line, Json::Form::store);
    if (!v.isObject()) return std::nullopt;
    std::optional<std::string> ev = text(v, "ev");
    std::optional<double> t = number(v, "t");
    // A time beyond what a date holds is no time.
    if (!ev || !t || !(std::fabs(*t) <= maxSeconds)) return std::nullopt;

    NetTrailFlowEvent event;
    event.at = Clock::fromSecondsSince1970(*t);
    std::optional<std::int64_t> id = integer(v, "id");
    if (!id) return event;  // Kind::other: only its time counts
    event.source = *id;
    event.pid = static_cast<std::int32_t>(integer(v, "processID").value_or(0));
    std::optional<std::string> endpoint = text(v, "remoteAddress");
    event.address = usable(endpoint);
    if (endpoint) event.port = portOf(*endpoint);
    std::optional<std::string> provider = text(v, "provider");
    // Without a provider the event keeps its initial proto; an unknown name sets 0.
    if (provider) event.proto = *provider == "UDP" ? NetTrailFlowEvent::udp : *provider == "TCP" ? NetTrailFlowEvent::tcp : 0;
    if (*ev == "new") {
        event.kind = NetTrailFlowEvent::Kind::opened;
        if (std::optional<Json::Value> ai = v.member("ai")) {
            event.session = recordedSession(*ai);
            event.sessionRecorded = event.session.has_value();
        }
    } else if (*ev == "addr") {
        event.kind = NetTrailFlowEvent::Kind::addressed;
    } else if (*ev == "gone") {
        event.kind = NetTrailFlowEvent::Kind::closed;
        event.rx = count(v, "rxBytes");
        event.tx = count(v, "txBytes");
        event.hadAddress = event.address.has_value();
    }
    // An "ev" that matches no branch arrives here with its initial kind, though flow id, pid and
    // address are filled in.
    return event;
} catch (const Json::JsonError&) {
    return std::nullopt;
}

}  // namespace NetTrailRecording
