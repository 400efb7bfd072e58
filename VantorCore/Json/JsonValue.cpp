#include "VantorCore/Json/JsonValue.hpp"

#include "VantorCore/Json/BoundedParse.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <cmath>
#include <limits>

namespace Json {

struct Value::Document {
    nlohmann::json root;
};

namespace {

using nlohmann::json;

const json& node(const void* p) { return *static_cast<const json*>(p); }

// Dates further than this from 1970 are not dates any writer of ours produced, and
// would not fit the nanosecond clock (which ends in 2262).
constexpr double maxDateSeconds = 9.0e9;

}  // namespace

Value Value::parse(std::string_view text, Form form) {
    auto doc = std::make_shared<Document>();
    if (form == Form::wire) {
        // A hostile peer can make the reader neither nest nor allocate without end.
        Parsed parsed = parseBounded(text, wireBounds);
        if (!parsed.read()) throw JsonError(parsed.reason);
        doc->root = std::move(parsed.document);
    } else {
        try {
            doc->root = json::parse(text.begin(), text.end());
        } catch (const json::exception& e) {
            throw JsonError(e.what());
        }
    }
    const void* root = &doc->root;
    return Value(std::move(doc), root, form);
}

namespace {

// Events a check follows without building anything.
struct NoTree {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool key(json::string_t&) { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

}  // namespace

bool withinWireBounds(std::string_view text) {
    NoTree nothing;
    BoundedEvents events(nothing, wireBounds);
    json::sax_parse(text.begin(), text.end(), &events);
    return !events.beyondBounds();
}

bool Value::isNull() const { return node(node_).is_null(); }
bool Value::isObject() const { return node(node_).is_object(); }
bool Value::isArray() const { return node(node_).is_array(); }

bool Value::asBool() const {
    const json& j = node(node_);
    if (!j.is_boolean()) throw JsonError("expected a boolean");
    return j.get<bool>();
}

std::int64_t Value::asInteger() const {
    const json& j = node(node_);
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw JsonError("integer out of range");
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    throw JsonError("expected a whole number");
}

std::uint64_t Value::asUnsigned() const {
    const json& j = node(node_);
    if (j.is_number_unsigned()) return j.get<std::uint64_t>();
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::trunc(d) == d && d >= 0 && d <= 1.8e19) return static_cast<std::uint64_t>(d);
    }
    throw JsonError("expected an unsigned whole number");
}

double Value::asReal() const {
    const json& j = node(node_);
    if (!j.is_number()) throw JsonError("expected a number");
    const double d = j.get<double>();
    // A number beyond a double's range reads as infinite: the wire form refuses it.
    if (form_ == Form::wire && !std::isfinite(d)) throw JsonError("number out of range");
    return d;
}

std::string Value::asText() const {
    const json& j = node(node_);
    if (!j.is_string()) throw JsonError("expected a text");
    return j.get<std::string>();
}

Date Value::asDate() const {
    switch (form_) {
    case Form::store:
    case Form::agent:
    case Form::wire: {
        auto date = IsoDate::parse(asText());
        if (!date) throw JsonError("expected an ISO-8601 date");
        return *date;
    }
    case Form::queue:
    case Form::reference: {
        double seconds = asReal();
        double since1970 = form_ == Form::queue ? seconds : seconds + Clock::referenceEpoch;
        if (!std::isfinite(since1970) || std::fabs(since1970) > maxDateSeconds) throw JsonError("date out of range");
        return Clock::fromSecondsSince1970(since1970);
    }
    }
    throw JsonError("unknown form");
}

std::optional<Value> Value::member(std::string_view key) const {
    const json& j = node(node_);
    if (!j.is_object()) throw JsonError("expected an object");
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    return Value(doc_, &*it, form_);
}

std::vector<std::pair<std::string, Value>> Value::members() const {
    const json& j = node(node_);
    if (!j.is_object()) throw JsonError("expected an object");
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) out.emplace_back(it.key(), Value(doc_, &it.value(), form_));
    return out;
}

std::vector<Value> Value::elements() const {
    const json& j = node(node_);
    if (!j.is_array()) throw JsonError("expected an array");
    std::vector<Value> out;
    out.reserve(j.size());
    for (const auto& e : j) out.push_back(Value(doc_, &e, form_));
    return out;
}

void Value::writeTo(Writer& writer) const {
    const json& j = node(node_);
    switch (j.type()) {
    case json::value_t::object:
        writer.beginObject();
        for (auto it = j.begin(); it != j.end(); ++it) {
            writer.key(it.key());
            Value(doc_, &it.value(), form_).writeTo(writer);
        }
        writer.endObject();
        return;
    case json::value_t::array:
        writer.beginArray();
        for (const auto& e : j) Value(doc_, &e, form_).writeTo(writer);
        writer.endArray();
        return;
    case json::value_t::string: writer.text(j.get_ref<const std::string&>()); return;
    case json::value_t::boolean: writer.boolean(j.get<bool>()); return;
    case json::value_t::number_integer: writer.integer(j.get<std::int64_t>()); return;
    case json::value_t::number_unsigned: writer.unsignedInteger(j.get<std::uint64_t>()); return;
    case json::value_t::number_float: writer.real(j.get<double>()); return;
    default: writer.null(); return;
    }
}

}  // namespace Json
