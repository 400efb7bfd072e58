#pragma once
// A parsed JSON document held flat: every value is one node in one array, the children of
// a container side by side, and every text (keys among them) in one buffer. Built by one
// pass over the text, with no allocation per value, for the documents read most often
// (status.json on every agent's call, queue.json on every change of the queue).
//
// What it reads is what the general parser reads, value for value: the same grammar, UTF-8
// checked the same way, the same escapes and surrogate pairs, numbers of the same three
// kinds (negative whole numbers that fit 64 bits, other whole numbers that fit 64 bits
// unsigned, the rest as doubles), a leading byte-order mark skipped, and of two members
// with one key the later one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Json {

struct TreeNode {
    enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, real, text, array, object };

    union {
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double real;
        // A text: where it stands in the texts. An array: its elements in the nodes. An
        // object: its members in the nodes, each a text node (the key) and the value.
        struct {
            std::uint32_t at;
            std::uint32_t length;
        } span;
    };
    // A large object: where its key order starts in the tree's member order. A smaller
    // one: one bit for each of its keys, so that most keys it does not hold are told apart
    // without looking. A member's key: its first four bytes (JsonTree::keyPrefix), so that
    // most other keys are told apart without reading the texts.
    std::uint32_t sortedAt = 0;
    Kind kind = Kind::null;
    bool flag = false;

    TreeNode() : integer(0) {}
};

class JsonTree {
public:
    // Objects with more members than this keep their key order from the reading; smaller
    // ones are looked through in document order.
    static constexpr std::uint32_t largeObject = 32;

    TreeNode top;
    std::vector<TreeNode> nodes;
    // Every text of the document (keys among them), decoded, one after another.
    std::string texts;
    // Large object by large object: the count of distinct keys, then the positions of
    // their values in key order (of equal keys the last).
    std::vector<std::uint32_t> memberOrder;

    const TreeNode& root() const { return top; }
    std::string_view text(const TreeNode& node) const { return {texts.data() + node.span.at, node.span.length}; }

    std::size_t elementCount(const TreeNode& array) const { return array.span.length; }
    const TreeNode& element(const TreeNode& array, std::size_t i) const { return nodes[array.span.at + i]; }

    // The positions of an object's values in key order, one per key (the last of equal keys).
    std::vector<std::uint32_t> membersInKeyOrder(const TreeNode& object) const;
    std::string_view keyOf(std::uint32_t valuePosition) const { return text(nodes[valuePosition - 1]); }
    // The member of an object with `key`; null when it has none.
    const TreeNode* member(const TreeNode& object, std::string_view key) const;

    // The first four bytes of a key, as its node holds them.
    static std::uint32_t keyPrefix(std::string_view key) {
        std::uint32_t prefix = 0;
        if (!key.empty()) std::memcpy(&prefix, key.data(), key.size() < 4 ? key.size() : 4);
        return prefix;
    }

    // Gives an object whose members are in place its key order (a large one) or its key
    // bits (a smaller one); used by the parser and by whoever builds a tree from another
    // reading of the same document.
    void sortMembers(TreeNode& object);
};

// How far a document may go, as the wire form bounds its readers: levels of nesting (the
// top container is level 1) and values in all (scalars and containers; keys do not count).
struct TreeLimits {
    std::size_t depth = std::numeric_limits<std::size_t>::max();
    std::size_t values = std::numeric_limits<std::size_t>::max();
};

// Reads `text` whole as one JSON document into `tree`. False when it is not one (it is
// malformed, holds invalid UTF-8 or a number beyond a double's range), when it goes beyond
// `limits`, and for a text of 2 GiB or more, which this reader leaves to the general
// parser: the caller then asks the general parser, which also says why.
bool parseTree(std::string_view text, JsonTree& tree, TreeLimits limits = {});

}  // namespace Json
