#include "VantorCore/Json/JsonWriter.hpp"

#include "VantorCore/Json/IsoDate.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace Json {

struct Writer::Tree {
    nlohmann::json root;
    std::vector<nlohmann::json*> open;  // containers being filled, innermost last
    std::string pendingKey;
    bool rootSet = false;
    bool spoiled = false;

    // The slot that the next value goes into.
    nlohmann::json& slot() {
        if (open.empty()) {
            if (rootSet) throw JsonError("a second value at the top level");
            rootSet = true;
            return root;
        }
        nlohmann::json& top = *open.back();
        if (top.is_object()) return top[pendingKey];
        top.push_back(nullptr);
        return top.back();
    }
};

Writer::Writer(Form form) : form_(form), tree_(std::make_unique<Tree>()) {}
Writer::~Writer() = default;

void Writer::null() { tree_->slot() = nullptr; }
void Writer::boolean(bool value) { tree_->slot() = value; }
void Writer::integer(std::int64_t value) { tree_->slot() = value; }
void Writer::unsignedInteger(std::uint64_t value) { tree_->slot() = value; }

void Writer::real(double value) {
    if (!std::isfinite(value)) {
        tree_->spoiled = true;
        tree_->slot() = nullptr;
        return;
    }
    tree_->slot() = value;
}

void Writer::text(std::string_view value) { tree_->slot() = std::string(value); }

void Writer::date(Date value) {
    switch (form_) {
    case Form::store:
    case Form::agent: text(IsoDate::format(value)); break;
    case Form::queue: real(Clock::secondsSince1970(value)); break;
    case Form::reference: real(Clock::secondsSinceReference(value)); break;
    }
}

void Writer::beginObject() {
    nlohmann::json& s = tree_->slot();
    s = nlohmann::json::object();
    tree_->open.push_back(&s);
}

void Writer::key(std::string_view name) { tree_->pendingKey.assign(name); }

void Writer::endObject() {
    if (tree_->open.empty() || !tree_->open.back()->is_object()) throw JsonError("endObject without an object");
    tree_->open.pop_back();
}

void Writer::beginArray() {
    nlohmann::json& s = tree_->slot();
    s = nlohmann::json::array();
    tree_->open.push_back(&s);
}

void Writer::endArray() {
    if (tree_->open.empty() || !tree_->open.back()->is_array()) throw JsonError("endArray without an array");
    tree_->open.pop_back();
}

std::optional<std::string> Writer::finish(bool pretty) const {
    if (tree_->spoiled) return std::nullopt;
    std::string text = tree_->root.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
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
