// The one writer of answers for agents.

#include "VantorCore/Compact/CompactValue.hpp"

#include "VantorCore/Json/JsonText.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

namespace Compact {

namespace {

// Thrown when a value has no JSON form, to leave the nested writing at once. json() catches it, so
// it does not reach callers.
struct Unwritable {};

void writeText(std::string& out, std::string_view raw) { Json::appendQuoted(out, raw, false); }

// Appends everything to one string while write() and put() call each other for nested values. The
// depth passed along is used only for indentation. One Writer serves one document, as out is never
// cleared.
class Writer {
public:
    explicit Writer(bool pretty) : pretty_(pretty) {}

    void write(const Value& value, int depth) {
        switch (value.kind()) {
        case Value::Kind::null: out += "null"; break;
        case Value::Kind::boolean: out += value.boolean() ? "true" : "false"; break;
        case Value::Kind::integer: out += std::to_string(value.integer()); break;
        case Value::Kind::decimal:
            // JSON has no way to write infinity or NaN.
            if (!std::isfinite(value.decimal())) throw Unwritable{};
            out += decimalText(value.decimal());
            break;
        case Value::Kind::text: writeText(out, value.text()); break;
        case Value::Kind::list: put(value.list(), depth); break;
        case Value::Kind::table: put(value.table(), depth); break;
        }
    }

    std::string out;

private:
    // In pretty form a list of 1 and 2 puts each number on its own line, two spaces in, with the
    // closing bracket back at the list's own depth. An empty list stays "[]" on one line in both
    // forms.
    void put(const List& list, int depth) {
        if (list.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Value& element : list) {
            separate(first, depth + 1);
            write(element, depth + 1);
        }
        close(depth);
        out += ']';
    }

    void put(const Table& table, int depth) {
        if (table.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        // The map keeps its keys in byte order.
        for (const auto& [key, element] : table) {
            separate(first, depth + 1);
            writeText(out, key);
            out += pretty_ ? ": " : ":";
            write(element, depth + 1);
        }
        close(depth);
        out += '}';
    }

    // Goes before each element: a comma for all but the first, then the line break. This way no
    // comma is left after the last one.
    void separate(bool& first, int depth) {
        if (!first) out += ',';
        first = false;
        newline(depth);
    }
    void close(int depth) { newline(depth); }
    void newline(int depth) {
        if (!pretty_) return;
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    bool pretty_;
};

}  // namespace

// A single number that is not finite, however deep, turns the whole answer into "{}". The part
// already written is dropped, so a reader gets valid JSON and not a broken piece.
std::string json(const Value& value, bool pretty) {
    Writer writer(pretty);
    try {
        writer.write(value, 0);
    } catch (const Unwritable&) {
        return "{}";
    }
    // A member is not moved on return by itself; without std::move the whole text would be copied.
    return std::move(writer.out);
}

}  // namespace Compact
