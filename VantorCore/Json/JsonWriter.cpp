#include "VantorCore/Json/JsonWriter.hpp"

#include "VantorCore/Json/IsoDate.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>
#include <vector>

namespace Json {

namespace {

// One value under construction; J is the JSON type whose objects keep the key order the
// form wants (sorted, or in the order the members were given).
template <class J> struct Builder {
    J root;
    std::vector<J*> open;  // containers being filled, innermost last
    std::string pendingKey;
    bool rootSet = false;

    // The slot that the next value goes into.
    J& slot() {
        if (open.empty()) {
            if (rootSet) throw JsonError("a second value at the top level");
            rootSet = true;
            return root;
        }
        J& top = *open.back();
        if (top.is_object()) return top[pendingKey];
        top.push_back(nullptr);
        return top.back();
    }
};

}  // namespace

struct Writer::Tree {
    std::variant<Builder<nlohmann::json>, Builder<nlohmann::ordered_json>> builder;
    bool spoiled = false;

    template <class F> decltype(auto) with(F&& f) { return std::visit(std::forward<F>(f), builder); }
    template <class V> void put(V&& value) {
        with([&](auto& b) { b.slot() = std::forward<V>(value); });
    }
};

Writer::Writer(Form form) : form_(form), tree_(std::make_unique<Tree>()) {
    if (form == Form::wire) tree_->builder.emplace<Builder<nlohmann::ordered_json>>();
}
Writer::~Writer() = default;

void Writer::null() { tree_->put(nullptr); }
void Writer::boolean(bool value) { tree_->put(value); }
void Writer::integer(std::int64_t value) { tree_->put(value); }
void Writer::unsignedInteger(std::uint64_t value) { tree_->put(value); }

void Writer::real(double value) {
    if (!std::isfinite(value)) {
        tree_->spoiled = true;
        tree_->put(nullptr);
        return;
    }
    tree_->put(value);
}

void Writer::text(std::string_view value) { tree_->put(std::string(value)); }

void Writer::date(Date value) {
    switch (form_) {
    case Form::store:
    case Form::agent:
    case Form::wire: text(IsoDate::format(value)); break;
    case Form::queue: real(Clock::secondsSince1970(value)); break;
    case Form::reference: real(Clock::secondsSinceReference(value)); break;
    }
}

void Writer::beginObject() {
    tree_->with([](auto& b) {
        auto& s = b.slot();
        s = std::remove_reference_t<decltype(s)>::object();
        b.open.push_back(&s);
    });
}

void Writer::key(std::string_view name) {
    tree_->with([&](auto& b) { b.pendingKey.assign(name); });
}

void Writer::endObject() {
    tree_->with([](auto& b) {
        if (b.open.empty() || !b.open.back()->is_object()) throw JsonError("endObject without an object");
        b.open.pop_back();
    });
}

void Writer::beginArray() {
    tree_->with([](auto& b) {
        auto& s = b.slot();
        s = std::remove_reference_t<decltype(s)>::array();
        b.open.push_back(&s);
    });
}

void Writer::endArray() {
    tree_->with([](auto& b) {
        if (b.open.empty() || !b.open.back()->is_array()) throw JsonError("endArray without an array");
        b.open.pop_back();
    });
}

std::optional<std::string> Writer::finish(bool pretty) const {
    if (tree_->spoiled) return std::nullopt;
    std::string text = tree_->with([&](auto& b) {
        return b.root.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
    });
    if (form_ == Form::agent) return text;
    // A solidus can only stand inside a string in JSON text, and the dump never escapes
    // one itself, so escaping every one of them is exact.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace Json
