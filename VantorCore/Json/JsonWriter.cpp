#include "VantorCore/Json/JsonWriter.hpp"

#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonText.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace Json {

namespace {

// The wire form's text, written as the values come: members stay in the order given.
struct WireText {
    struct Open {
        bool object;
        bool empty = true;
    };
    std::string out;
    std::vector<Open> open;
    bool rootSet = false;
    bool keyGiven = false;

    void beforeValue() {
        if (open.empty()) {
            if (rootSet) throw JsonError("a second value at the top level");
            rootSet = true;
            return;
        }
        Open& top = open.back();
        if (top.object) {
            if (!keyGiven) throw JsonError("a member without a key");
            keyGiven = false;
            return;
        }
        if (!top.empty) out += ',';
        top.empty = false;
    }

    void quoted(std::string_view raw) { appendQuoted(out, raw, true); }

    template <class N> void number(N value) {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, end);
    }
};

}  // namespace

struct Writer::Tree {
    nlohmann::json root;
    std::vector<nlohmann::json*> open;  // containers being filled, innermost last
    std::string pendingKey;
    bool rootSet = false;
    bool spoiled = false;
    std::unique_ptr<WireText> wire;  // set in the wire form, which writes text directly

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

Writer::Writer(Form form) : form_(form), tree_(std::make_unique<Tree>()) {
    if (form == Form::wire) tree_->wire = std::make_unique<WireText>();
}
Writer::~Writer() = default;

void Writer::null() {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += "null";
        return;
    }
    tree_->slot() = nullptr;
}

void Writer::boolean(bool value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += value ? "true" : "false";
        return;
    }
    tree_->slot() = value;
}

void Writer::integer(std::int64_t value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->number(value);
        return;
    }
    tree_->slot() = value;
}

void Writer::unsignedInteger(std::uint64_t value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->number(value);
        return;
    }
    tree_->slot() = value;
}

void Writer::real(double value) {
    if (!std::isfinite(value)) {
        tree_->spoiled = true;
        null();
        return;
    }
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->number(value);
        return;
    }
    tree_->slot() = value;
}

void Writer::text(std::string_view value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->quoted(value);
        return;
    }
    tree_->slot() = std::string(value);
}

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
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += '{';
        w->open.push_back({true});
        return;
    }
    nlohmann::json& s = tree_->slot();
    s = nlohmann::json::object();
    tree_->open.push_back(&s);
}

void Writer::key(std::string_view name) {
    if (WireText* w = tree_->wire.get()) {
        if (w->open.empty() || !w->open.back().object || w->keyGiven) throw JsonError("a key outside an object");
        if (!w->open.back().empty) w->out += ',';
        w->open.back().empty = false;
        w->quoted(name);
        w->out += ':';
        w->keyGiven = true;
        return;
    }
    tree_->pendingKey.assign(name);
}

void Writer::endObject() {
    if (WireText* w = tree_->wire.get()) {
        if (w->open.empty() || !w->open.back().object || w->keyGiven) throw JsonError("endObject without an object");
        w->open.pop_back();
        w->out += '}';
        return;
    }
    if (tree_->open.empty() || !tree_->open.back()->is_object()) throw JsonError("endObject without an object");
    tree_->open.pop_back();
}

void Writer::beginArray() {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += '[';
        w->open.push_back({false});
        return;
    }
    nlohmann::json& s = tree_->slot();
    s = nlohmann::json::array();
    tree_->open.push_back(&s);
}

void Writer::endArray() {
    if (WireText* w = tree_->wire.get()) {
        if (w->open.empty() || w->open.back().object) throw JsonError("endArray without an array");
        w->open.pop_back();
        w->out += ']';
        return;
    }
    if (tree_->open.empty() || !tree_->open.back()->is_array()) throw JsonError("endArray without an array");
    tree_->open.pop_back();
}

std::optional<std::string> Writer::finish(bool pretty) const {
    if (tree_->spoiled) return std::nullopt;
    if (const WireText* w = tree_->wire.get()) {
        if (!w->rootSet || !w->open.empty()) throw JsonError("an unfinished value");
        return w->out;
    }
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
