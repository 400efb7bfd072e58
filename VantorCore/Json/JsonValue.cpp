/*
 * Reads a JSON text into one flat tree and hands out typed views of its nodes. Value::parse tries
 * parseTree first; when that refuses, the general parser reads the text and either throws the
 * reason or has its result copied into the same tree shape. A Value carries a shared pointer to
 * the document, the address of a node in it and the form, and passes all three on to the Values it
 * gives out, so a member keeps the whole document alive. Because these addresses point into the
 * tree's vector, the tree must not change once parse has returned.
 */
#include "VantorCore/Json/JsonValue.hpp"

#include "VantorCore/Json/BoundedParse.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonTree.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <cmath>
#include <limits>

namespace Json {

// Held through a shared pointer, so the tree stays at one address while Values are copied and
// moved.
struct Value::Document {
    JsonTree tree;
};

namespace {

using nlohmann::json;
using Kind = TreeNode::Kind;

// The cast is unchecked: `p` has to be the address of a TreeNode in a document that is still held.
const TreeNode& node(const void* p) { return *static_cast<const TreeNode*>(p); }

// Dates further than this from 1970 are not dates any writer of ours produced, and
// would not fit the nanosecond clock (which ends in 2262).
constexpr double maxDateSeconds = 9.0e9;

// The general parser's reading of `text`, which also gives the reason when there is none.
json generalParse(std::string_view text, Form form) {
    if (form == Form::wire) {
        // A hostile peer can make the reader neither nest nor allocate without end.
        Parsed parsed = parseBounded(text, wireBounds);
        if (!parsed.read()) throw JsonError(parsed.reason);
        // A member of a local object is not moved by a plain return; without std::move the whole
        // document would be copied.
        return std::move(parsed.document);
    }
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // The library's exceptions become JsonError here, so callers of parse have one type to
        // catch for a refused text.
        throw JsonError(e.what());
    }
}

// A value of the general parser's tree as a node of `tree`, its children placed first.
TreeNode treeNodeOf(const json& j, JsonTree& tree) {
    TreeNode n;
    auto textNode = [&](std::string_view text) {
        TreeNode t;
        t.kind = Kind::text;
        // Taken before the append, so it marks where this text begins: with 10 bytes already held,
        // a text of 3 bytes gets at 10 and length 3.
        t.span.at = static_cast<std::uint32_t>(tree.texts.size());
        t.span.length = static_cast<std::uint32_t>(text.size());
        tree.texts.append(text);
        return t;
    };
    switch (j.type()) {
    case json::value_t::object:
    case json::value_t::array: {
        // Children are gathered here first because the recursive calls append their own children
        // to tree.nodes, while one container's children must stand side by side. For [[1,2],3] the
        // inner array puts 1 and 2 at positions 0 and 1; the outer one then puts the inner array
        // and 3 at 2 and 3.
        std::vector<TreeNode> children;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (j.is_object()) {
                TreeNode key = textNode(it.key());
                // JsonTree::member compares this prefix before it looks at the text, so a key
                // without it would not be found in a smaller object.
                key.sortedAt = JsonTree::keyPrefix(it.key());
                children.push_back(key);
            }
            children.push_back(treeNodeOf(it.value(), tree));
        }
        n.kind = j.is_object() ? Kind::object : Kind::array;
        n.span.at = static_cast<std::uint32_t>(tree.nodes.size());
        // For an object this counts keys and values alike: two members give 4.
        n.span.length = static_cast<std::uint32_t>(children.size());
        tree.nodes.insert(tree.nodes.end(), children.begin(), children.end());
        // Has to follow the insert, since it reads the keys through n.span. JsonTree::member
        // relies on the key bits or key order it leaves in the node.
        if (j.is_object()) tree.sortMembers(n);
        return n;
    }
    case json::value_t::string: return textNode(j.get_ref<const std::string&>());
    case json::value_t::boolean: n.kind = Kind::boolean; n.flag = j.get<bool>(); return n;
    case json::value_t::number_integer: n.kind = Kind::integer; n.integer = j.get<std::int64_t>(); return n;
    case json::value_t::number_unsigned:
        n.kind = Kind::unsignedInteger;
        n.unsignedInteger = j.get<std::uint64_t>();
        return n;
    case json::value_t::number_float: n.kind = Kind::real; n.real = j.get<double>(); return n;
    // A null needs nothing more: a new node already has the kind null.
    default: return n;
    }
}

}  // namespace

// Gives a Value for the document's root, or throws JsonError. Nesting and number of values are
// bounded for the wire form alone, in both readers; the other forms pass limits that do not bind.
Value Value::parse(std::string_view text, Form form) {
    auto doc = std::make_shared<Document>();
    const TreeLimits limits = form == Form::wire ? TreeLimits{static_cast<std::size_t>(wireBounds.depth), wireBounds.values}
                                                 : TreeLimits{};
    if (!parseTree(text, doc->tree, limits)) {
        // Malformed or beyond the bounds: the general parser says why. It reads the few
        // documents the tree's reader leaves to it.
        const json root = generalParse(text, form);
        JsonTree& tree = doc->tree;
        tree = JsonTree{};
        // The top node stands apart from tree.nodes: it is returned once its children are placed,
        // and no container lists it.
        tree.top = treeNodeOf(root, tree);
    }
    // Taken before `doc` is moved: the arguments of one call may be evaluated in any order, and a
    // moved-from pointer is empty. The move itself leaves the Document where it is.
    const void* root = &doc->tree.root();
    return Value(std::move(doc), root, form);
}

namespace {

// Events a check follows without building anything.
struct NoTree {
    // True tells the parser to go on, here and in the other events.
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
    // False ends the reading at the first error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

}  // namespace

// Answers for the bounds alone: the result of sax_parse is not used, so a true answer does not
// mean that the text is well formed.
bool withinWireBounds(std::string_view text) {
    NoTree nothing;
    BoundedEvents events(nothing, wireBounds);
    json::sax_parse(text.begin(), text.end(), &events);
    return !events.beyondBounds();
}

bool Value::isNull() const { return node(node_).kind == Kind::null; }
bool Value::isObject() const { return node(node_).kind == Kind::object; }
bool Value::isArray() const { return node(node_).kind == Kind::array; }

bool Value::asBool() const {
    const TreeNode& n = node(node_);
    if (n.kind != Kind::boolean) throw JsonError("expected a boolean");
    return n.flag;
}

// Both integer kinds have to be handled, because the parser files whole numbers by sign: 5 arrives
// as unsignedInteger, -5 as integer.
std::int64_t Value::asInteger() const {
    const TreeNode& n = node(node_);
    if (n.kind == Kind::unsignedInteger) {
        // Compared as unsigned before the cast: 9223372036854775808, one more than the largest
        // int64, is refused instead of turning negative.
        if (n.unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonError("integer out of range");
        return static_cast<std::int64_t>(n.unsignedInteger);
    }
    if (n.kind == Kind::integer) return n.integer;
    if (n.kind == Kind::real) {
        double d = n.real;
        // 5.0 and 1e3 count as whole, 2.5 does not. The limits lie just inside the int64 range
        // (about 9.22e18), since casting a double beyond it is undefined; they also keep out
        // infinities, and NaN fails the first comparison.
        if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    throw JsonError("expected a whole number");
}

std::uint64_t Value::asUnsigned() const {
    const TreeNode& n = node(node_);
    if (n.kind == Kind::unsignedInteger) return n.unsignedInteger;
    // "-0" is read as an integer of value 0 and passes here, while -1 falls through to the throw.
    if (n.kind == Kind::integer && n.integer >= 0) return static_cast<std::uint64_t>(n.integer);
    if (n.kind == Kind::real) {
        double d = n.real;
        // 1.8e19 stays below 2^64 (about 1.845e19), so the cast is defined.
        if (std::trunc(d) == d && d >= 0 && d <= 1.8e19) return static_cast<std::uint64_t>(d);
    }
    throw JsonError("expected an unsigned whole number");
}

double Value::asReal() const {
    const TreeNode& n = node(node_);
    double d = 0;
    switch (n.kind) {
    // Whole numbers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    case Kind::integer: d = static_cast<double>(n.integer); break;
    case Kind::unsignedInteger: d = static_cast<double>(n.unsignedInteger); break;
    case Kind::real: d = n.real; break;
    default: throw JsonError("expected a number");
    }
    // A number beyond a double's range reads as infinite: the wire form refuses it.
    if (form_ == Form::wire && !std::isfinite(d)) throw JsonError("number out of range");
    return d;
}

std::string Value::asText() const {
    const TreeNode& n = node(node_);
    if (n.kind != Kind::text) throw JsonError("expected a text");
    return std::string(doc_->tree.text(n));
}

// The form given to parse decides which kind of node counts as a date: a text for store, agent and
// wire, a number for queue and reference. The other kind throws from asText or asReal.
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
        // Both forms are brought to seconds since 1970 first, so that one range check serves both.
        // In the queue form 9.0e9 still passes and 9.1e9 is refused, likewise below zero.
        double since1970 = form_ == Form::queue ? seconds : seconds + Clock::referenceEpoch;
        if (!std::isfinite(since1970) || std::fabs(since1970) > maxDateSeconds) throw JsonError("date out of range");
        return Clock::fromSecondsSince1970(since1970);
    }
    }
    // Reached only with a form that is none of the enum's values, as each of those returns or
    // throws above.
    throw JsonError("unknown form");
}

// An absent key and a null member differ: for {"a":null}, "a" gives a Value whose isNull is true
// and "b" gives nullopt. Asking a value that is not an object throws.
std::optional<Value> Value::member(std::string_view key) const {
    const TreeNode& n = node(node_);
    if (n.kind != Kind::object) throw JsonError("expected an object");
    const TreeNode* found = doc_->tree.member(n, key);
    if (found == nullptr) return std::nullopt;
    return Value(doc_, found, form_);
}

// Members come sorted by key, not in document order, and a repeated key counts once with its last
// value: {"b":1,"a":2,"b":3} gives a = 2, b = 3.
std::vector<std::pair<std::string, Value>> Value::members() const {
    const TreeNode& n = node(node_);
    if (n.kind != Kind::object) throw JsonError("expected an object");
    const JsonTree& tree = doc_->tree;
    const std::vector<std::uint32_t> order = tree.membersInKeyOrder(n);
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(order.size());
    for (std::uint32_t at : order) out.emplace_back(std::string(tree.keyOf(at)), Value(doc_, &tree.nodes[at], form_));
    return out;
}

std::vector<Value> Value::elements() const {
    const TreeNode& n = node(node_);
    if (n.kind != Kind::array) throw JsonError("expected an array");
    const JsonTree& tree = doc_->tree;
    const std::size_t count = tree.elementCount(n);
    std::vector<Value> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(Value(doc_, &tree.element(n, i), form_));
    return out;
}

// Hands the subtree to the writer by the kinds it was read with, without asReal or asDate: a whole
// number stays whole, and a date goes out as the text or number it was.
void Value::writeTo(Writer& writer) const {
    const TreeNode& n = node(node_);
    const JsonTree& tree = doc_->tree;
    switch (n.kind) {
    case Kind::object: {
        writer.beginObject();
        // `at` is the position of the value; keyOf takes the key from the node just before it.
        for (std::uint32_t at : tree.membersInKeyOrder(n)) {
            writer.key(tree.keyOf(at));
            Value(doc_, &tree.nodes[at], form_).writeTo(writer);
        }
        writer.endObject();
        return;
    }
    case Kind::array: {
        writer.beginArray();
        for (std::size_t i = 0, count = tree.elementCount(n); i < count; ++i) Value(doc_, &tree.element(n, i), form_).writeTo(writer);
        writer.endArray();
        return;
    }
    case Kind::text: writer.text(tree.text(n)); return;
    case Kind::boolean: writer.boolean(n.flag); return;
    case Kind::integer: writer.integer(n.integer); return;
    case Kind::unsignedInteger: writer.unsignedInteger(n.unsignedInteger); return;
    case Kind::real: writer.real(n.real); return;
    default: writer.null(); return;
    }
}

}  // namespace Json
