#include "Platform/PropertyList.hpp"

#include "Platform/Files.hpp"

#include <expat.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace PropertyList {

namespace {

constexpr std::uint64_t largestFile = 4 << 20;

// Follows the elements: plist (depth 1), its root dict (2), the dict's keys and values
// (3). With `nested`, the values read are those of the dictionary under that key of the
// root dictionary instead: its keys and values sit one level deeper (4).
struct Reader {
    std::optional<std::string> nested;
    std::map<std::string, std::string> texts;
    std::vector<std::string> open;  // element names from the document's root
    bool rootIsDictionary = false;
    bool sawRoot = false;
    bool sawNested = false;
    bool inNested = false;          // inside the dict under the nested key
    std::string text;               // character data of the element being read
    std::optional<std::string> key; // the key waiting for its value at the read depth
    std::optional<std::string> rootKey;  // with `nested`: the root dictionary's pending key
    bool failed = false;

    std::size_t readDepth() const { return nested ? 4 : 3; }

    void start(const char* name) {
        open.emplace_back(name);
        const std::size_t depth = open.size();
        if (depth == 1 && open[0] != "plist") failed = true;
        if (depth == 2) {
            if (sawRoot) failed = true;
            sawRoot = true;
            rootIsDictionary = open[1] == "dict";
        }
        if (nested && depth == 3 && rootIsDictionary && open[2] == "dict" && rootKey == nested) {
            inNested = true;
            sawNested = true;
        }
        if (depth == 3 || depth == readDepth()) text.clear();
    }

    void end() {
        const std::size_t depth = open.size();
        if (nested && depth == 3 && rootIsDictionary) {
            if (open[2] == "key") {
                rootKey = text;
            } else {
                rootKey.reset();
                inNested = false;
            }
        }
        if (depth == readDepth() && rootIsDictionary && (!nested || inNested)) {
            if (open[depth - 1] == "key") {
                key = text;
            } else if (key) {
                if (open[depth - 1] == "string") texts[*key] = text;
                key.reset();
            }
        }
        open.pop_back();
    }

    void characters(const char* data, int length) {
        if (open.size() == 3 || open.size() == readDepth()) text.append(data, static_cast<std::size_t>(length));
    }
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

namespace {

std::optional<std::map<std::string, std::string>> parse(std::string_view xml, std::optional<std::string> nested) {
    if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser) return std::nullopt;
    Reader reader;
    reader.nested = std::move(nested);
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(), [](void* r, const XML_Char* name, const XML_Char**) { static_cast<Reader*>(r)->start(name); },
        [](void* r, const XML_Char*) { static_cast<Reader*>(r)->end(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* r, const XML_Char* data, int length) {
        static_cast<Reader*>(r)->characters(data, length);
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) return std::nullopt;
    if (reader.failed || !reader.rootIsDictionary || (reader.nested && !reader.sawNested)) return std::nullopt;
    return std::move(reader.texts);
}

}  // namespace

std::optional<std::map<std::string, std::string>> parseTexts(std::string_view xml) { return parse(xml, std::nullopt); }

std::optional<std::map<std::string, std::string>> parseNestedTexts(std::string_view xml, std::string_view key) {
    return parse(xml, std::string(key));
}

std::optional<std::map<std::string, std::string>> nestedTexts(const std::filesystem::path& file, std::string_view key) {
    std::optional<std::string> bytes = Files::readRegular(file, largestFile);
    if (!bytes) return std::nullopt;
    return parseNestedTexts(*bytes, key);
}

std::optional<std::map<std::string, std::string>> texts(const std::filesystem::path& file) {
    std::optional<std::string> bytes = Files::readRegular(file, largestFile);
    if (!bytes) return std::nullopt;
    return parseTexts(*bytes);
}

}  // namespace PropertyList
