/*
 * Runs pactl once per call and turns its JSON into plain values. The reading calls go through
 * answer and then a parse function that needs only the text; the changing calls go through
 * accepted, which looks only at how the run ended. Parsing is strict about the outermost JSON
 * value and lenient inside it: a wrong outer type makes the result absent, an unusable entry is
 * dropped and the others stay. An absent list therefore means the server could not be read, an
 * empty one that nothing usable was listed.
 */
#include "Platform/Pactl.hpp"

#include "Platform/Bounded.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace Pactl {

namespace {

using nlohmann::json;

// The server writes "no index" as the largest 32-bit number.
constexpr const char* invalidIndex = "4294967295";

// Checks the range before narrowing: 4294967296 gives nothing, where a bare cast would make it
// index 0. Fractions, strings and a missing key give nothing as well.
std::optional<std::uint32_t> index32(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        std::uint64_t n = it->get<std::uint64_t>();
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(n);
    }
    // The parser stores non-negative integers as unsigned, so from parsed text it is the negative
    // ones that arrive here.
    std::int64_t n = it->get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// A missing key and a value that is not a string both read as empty, so callers cannot tell the
// two apart.
std::string text(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::map<std::string, std::string> properties(const json& object) {
    std::map<std::string, std::string> found;
    auto it = object.find("properties");
    if (it == object.end() || !it->is_object()) return found;
    for (const auto& [key, value] : it->items()) {
        // Other types are skipped, since get<std::string> throws on them.
        if (value.is_string()) found[key] = value.get<std::string>();
    }
    return found;
}

// The map is a comma-separated list of positions, so the count is the commas plus one:
// "front-left,front-right" gives 2, "mono" gives 1. The empty text is handled first, as it would
// otherwise count as 1.
int channelCount(const std::string& map) {
    if (map.empty()) return 0;
    int count = 1;
    for (char c : map) count += c == ',';
    return count;
}

// A source that mirrors a sink names that sink, by name or by index; a real source has
// none: "n/a", nothing, or the invalid index.
bool mirrorsASink(const json& source) {
    auto it = source.find("monitor_of_sink");
    if (it == source.end()) return false;
    if (it->is_string()) {
        const std::string& of = it->get_ref<const std::string&>();
        return !of.empty() && of != "n/a" && of != invalidIndex;
    }
    // Strictly less, because the largest 32-bit number is itself the "no index" mark.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() < std::numeric_limits<std::uint32_t>::max();
    return false;
}

// The entries of a JSON array that `read` makes something of; absent when the text is
// not an array.
template <class T, class Read> std::optional<std::vector<T>> listOf(std::string_view text, Read read) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next line tests.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    std::vector<T> list;
    for (const json& e : doc) {
        if (!e.is_object()) continue;
        if (std::optional<T> item = read(e)) list.push_back(std::move(*item));
    }
    return list;
}

}  // namespace

std::string Node::property(const std::string& key) const {
    auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
}

std::optional<std::vector<Node>> parseNodes(std::string_view jsonText) {
    return listOf<Node>(jsonText, [](const json& e) -> std::optional<Node> {
        std::optional<std::uint32_t> index = index32(e, "index");
        Node n;
        n.name = text(e, "name");
        // Both are required: entries are told apart by index and addressed by name.
        if (!index || n.name.empty()) return std::nullopt;
        n.index = *index;
        n.description = text(e, "description");
        n.driver = text(e, "driver");
        n.state = text(e, "state");
        n.channels = channelCount(text(e, "channel_map"));
        // Stays absent when the server gives no boolean, so an unknown state does not pass for
        // "not muted".
        if (auto m = e.find("mute"); m != e.end() && m->is_boolean()) n.mute = m->get<bool>();
        n.properties = properties(e);
        // Either sign is enough. The properties must be filled in before this line, because
        // property() looks them up in the node itself.
        n.monitor = mirrorsASink(e) || n.property("device.class") == "monitor";
        return n;
    });
}

std::optional<std::vector<Stream>> parseStreams(std::string_view jsonText) {
    return listOf<Stream>(jsonText, [](const json& e) -> std::optional<Stream> {
        std::optional<std::uint32_t> index = index32(e, "index");
        if (!index) return std::nullopt;
        // A missing or unusable source leaves only that field absent; the stream is still listed.
        return Stream{*index, index32(e, "source"), properties(e)};
    });
}

std::optional<Defaults> parseDefaults(std::string_view jsonText) {
    json doc = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    // An object without these keys still gives a result, with both names empty.
    return Defaults{text(doc, "default_sink_name"), text(doc, "default_source_name")};
}

std::optional<std::string> Client::answer(const std::vector<std::string>& arguments) const {
    if (pactl_.empty()) return std::nullopt;
    Bounded::Result r = Bounded::run(pactl_, arguments, timeout_);
    // Output of a failed or timed-out run is thrown away, as it may be cut off in the middle.
    if (r.status != 0 || r.timedOut) return std::nullopt;
    return std::move(r.output);
}

bool Client::accepted(const std::vector<std::string>& arguments) const {
    if (pactl_.empty()) return false;
    Bounded::Result r = Bounded::run(pactl_, arguments, timeout_);
    return r.status == 0 && !r.timedOut;
}

// Each listing is a run of its own, so sinks, sources and defaults fetched one after another may
// show different moments of the server.
std::optional<std::vector<Node>> Client::sinks() const {
    auto out = answer({"--format=json", "list", "sinks"});
    return out ? parseNodes(*out) : std::nullopt;
}

std::optional<std::vector<Node>> Client::sources() const {
    auto out = answer({"--format=json", "list", "sources"});
    return out ? parseNodes(*out) : std::nullopt;
}

std::optional<std::vector<Stream>> Client::sourceOutputs() const {
    auto out = answer({"--format=json", "list", "source-outputs"});
    return out ? parseStreams(*out) : std::nullopt;
}

std::optional<Defaults> Client::defaults() const {
    auto out = answer({"--format=json", "info"});
    return out ? parseDefaults(*out) : std::nullopt;
}

// Device names come from the server's own listing; "--" keeps one that begins with a
// dash from being read as an option.
bool Client::setDefaultSink(const std::string& name) const { return accepted({"set-default-sink", "--", name}); }

bool Client::setDefaultSource(const std::string& name) const { return accepted({"set-default-source", "--", name}); }

// Sends the wanted state as 1 or 0, never "toggle", so repeating the call does not flip it back.
bool Client::setSourceMute(const std::string& name, bool on) const {
    return accepted({"set-source-mute", "--", name, on ? "1" : "0"});
}

}  // namespace Pactl
