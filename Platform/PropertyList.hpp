#pragma once
// Property lists: reads the XML, binary ("bplist00") and old OpenStep text forms into
// values, and writes the XML form. The bytes are taken as untrusted: a document that is
// truncated, refers outside itself or to an object that contains it, nests containers
// deeper than 64 or claims more objects than its bytes could hold gives nothing. expat,
// which reads the XML form, is loaded by the first XML document (ExpatFunctions).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace PropertyList {

// A document the XML writer cannot write, or an XML document read while expat cannot be
// loaded (the text names the library and the reason).
struct PropertyListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

// Raw bytes (<data>), kept apart from text.
struct Data {
    std::string bytes;
    bool operator==(const Data&) const = default;
};

// A point in time as seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    double secondsSince2001 = 0;
    bool operator==(const Date&) const = default;
};

struct Value {
    std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary> content;

    Value() = default;
    Value(std::string text) : content(std::move(text)) {}
    Value(const char* text) : content(std::string(text)) {}
    Value(std::int64_t n) : content(n) {}
    Value(int n) : content(std::int64_t{n}) {}
    Value(double n) : content(n) {}
    Value(bool flag) : content(flag) {}
    Value(Date date) : content(date) {}
    Value(Data data) : content(std::move(data)) {}
    Value(Array array) : content(std::move(array)) {}
    Value(Dictionary dictionary) : content(std::move(dictionary)) {}

    bool operator==(const Value&) const = default;

    const std::string* string() const { return std::get_if<std::string>(&content); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&content); }
    const Array* array() const { return std::get_if<Array>(&content); }
    // An integer or a real as a real; absent for every other kind.
    std::optional<double> number() const;
};

// Containers may nest this deep, the root counting 1.
inline constexpr int deepestNesting = 64;

// The document's root value in whichever of the three forms the bytes are; absent when
// they are none of them.
std::optional<Value> parse(std::string_view bytes);

// The document in the XML form (version 1.0, tab-indented, dictionary keys in byte
// order, reals in their shortest exact form). Throws PropertyListError for text that is
// not UTF-8 or holds characters XML cannot carry, a real that is not finite, a date out
// of the years 1-9999, or nesting deeper than 64.
std::string xml(const Value& root);

// The entries of the root dictionary whose value is a text, key to text; entries of
// other kinds are left out. Absent when the document is not a property list with a
// dictionary at its root.
std::optional<std::map<std::string, std::string>> parseTexts(std::string_view bytes);

// The same for a regular file of at most a few megabytes; absent when it cannot be read.
std::optional<std::map<std::string, std::string>> texts(const std::filesystem::path& file);

// The text entries of the dictionary stored under `key` in the root dictionary. Absent
// when the document is not such a list or the root holds no dictionary under `key`.
std::optional<std::map<std::string, std::string>> parseNestedTexts(std::string_view bytes, std::string_view key);
std::optional<std::map<std::string, std::string>> nestedTexts(const std::filesystem::path& file, std::string_view key);

}  // namespace PropertyList
