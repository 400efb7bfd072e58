#pragma once
// A read-only view of one value of a parsed JSON document. Every accessor checks the
// type it is asked for and throws JsonError on a mismatch, so a decoder that reads what
// it expects fails whole on a foreign document.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonForm.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Json {

class Writer;

class Value {
public:
    // Parses a whole document; throws JsonError on malformed text or invalid UTF-8, and in
    // the wire form on a document beyond its bounds, which is stopped before it is built.
    static Value parse(std::string_view text, Form form);

    Form form() const { return form_; }

    bool isNull() const;
    bool isObject() const;
    bool isArray() const;

    bool asBool() const;
    // A whole number; a number with a fraction or outside the range does not read.
    std::int64_t asInteger() const;
    std::uint64_t asUnsigned() const;
    double asReal() const;
    std::string asText() const;
    // Read as the form says; in the store form a date with a fraction does not read.
    Date asDate() const;

    // The member of an object; nothing when it is missing. Throws when not an object.
    std::optional<Value> member(std::string_view key) const;
    // Every member of an object in key order. Throws when not an object.
    std::vector<std::pair<std::string, Value>> members() const;
    // The elements of an array. Throws when not an array.
    std::vector<Value> elements() const;

    // Writes this value whole, as parsed, into `writer`: numbers keep their kind, texts
    // (dates among them) stay the texts they were.
    void writeTo(Writer& writer) const;

private:
    struct Document;
    Value(std::shared_ptr<const Document> doc, const void* node, Form form)
        : doc_(std::move(doc)), node_(node), form_(form) {}
    std::shared_ptr<const Document> doc_;
    const void* node_;
    Form form_;
};

// True when `text` stays inside the wire form's bounds (64 levels of nesting, 1,000,000
// values), followed by a parse that builds nothing: the check a document read in another
// form passes when it comes from where wire documents come from.
bool withinWireBounds(std::string_view text);

}  // namespace Json
