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

// Follows the elements: plist (depth 1), its root dict (2), the dict's keys and values (3).
struct Reader {
    std::map<std::string, std::string> texts;
    std::vector<std::string> open;  // element names from the document's root
    bool rootIsDictionary = false;
    bool sawRoot = false;
    std::string text;               // character data of the depth-3 element being read
    std::optional<std::string> key; // the key waiting for its value
    bool failed = false;

    void start(const char* name) {
        open.emplace_back(name);
        const std::size_t depth = open.size();
        if (depth == 1 && open[0] != "plist") failed = true;
        if (depth == 2) {
            if (sawRoot) failed = true;
            sawRoot = true;
            rootIsDictionary = open[1] == "dict";
        }
        if (depth == 3) text.clear();
    }

    void end() {
        const std::size_t depth = open.size();
        if (depth == 3 && rootIsDictionary) {
            if (open[2] == "key") {
                key = text;
            } else if (key) {
                if (open[2] == "string") texts[*key] = text;
                key.reset();
            }
        }
        open.pop_back();
    }

    void characters(const char* data, int length) {
        if (open.size() == 3) text.append(data, static_cast<std::size_t>(length));
    }
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

std::optional<std::map<std::string, std::string>> parseTexts(std::string_view xml) {
    if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser) return std::nullopt;
    Reader reader;
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(), [](void* r, const XML_Char* name, const XML_Char**) { static_cast<Reader*>(r)->start(name); },
        [](void* r, const XML_Char*) { static_cast<Reader*>(r)->end(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* r, const XML_Char* data, int length) {
        static_cast<Reader*>(r)->characters(data, length);
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) return std::nullopt;
    if (reader.failed || !reader.rootIsDictionary) return std::nullopt;
    return std::move(reader.texts);
}

std::optional<std::map<std::string, std::string>> texts(const std::filesystem::path& file) {
    std::optional<std::string> bytes = Files::readRegular(file, largestFile);
    if (!bytes) return std::nullopt;
    return parseTexts(*bytes);
}

}  // namespace PropertyList
