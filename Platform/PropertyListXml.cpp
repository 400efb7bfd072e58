// The XML form of property lists: <plist> holding one value of <dict>, <array>,
// <string>, <integer>, <real>, <true/>, <false/>, <date> or <data>.

#include "Platform/Base64.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ExpatFunctions.hpp"
#include "Platform/PropertyListForms.hpp"
#include "Platform/RuntimeLibrary.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

namespace PropertyList {

namespace {

// Reads the XML form by letting Expat drive an XmlReader, and converts dates to and from text.
// parseXml registers the callbacks, which Expat calls in document order and which keep the open
// elements as a stack of frames. start checks that an element may stand where it does and pushes a
// frame, characters adds text to the top one, and end pops it and puts its value into the parent.
// The first broken rule sets failed; from then on the callbacks do nothing, and parseXml returns
// nullopt.
enum class Element { plist, dict, array, key, string, integer, real, yes, no, date, data };

std::optional<Element> elementNamed(std::string_view name) {
    static const std::pair<std::string_view, Element> names[]{
        {"plist", Element::plist},     {"dict", Element::dict}, {"array", Element::array}, {"key", Element::key},
        {"string", Element::string},   {"integer", Element::integer}, {"real", Element::real},
        {"true", Element::yes},        {"false", Element::no},  {"date", Element::date},   {"data", Element::data},
    };
    // The match is exact, so a name in another case is unknown, and start fails on it.
    for (const auto& [text, element] : names)
        if (text == name) return element;
    return std::nullopt;
}

// These may hold elements but no text except layout; the others collect text and accept no child.
bool isContainer(Element e) { return e == Element::plist || e == Element::dict || e == Element::array; }

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::int64_t> integerFrom(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Nothing may be left over and the number must fit in 64 bits: 42 with white space around it
    // is read, 0x2A is not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<double> realFrom(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    double n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // A text without a point will do, as the element has already decided the type: 3 gives 3.0.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<Data> dataFrom(std::string_view text) {
    std::string compact;
    // Base64 is often broken into indented lines, so white space is dropped wherever it stands.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
    std::optional<std::string> bytes = Base64::decoded(compact);
    if (!bytes) return std::nullopt;
    return Data{std::move(*bytes)};
}

// One open element: a container being filled, or a leaf collecting its text.
struct Frame {
    Element element;
    Value value;                     // the container's value so far
    std::optional<std::string> key;  // in a dict: the key waiting for its value
    bool filled = false;             // in the plist: its one value was read
    std::string text;
};

struct XmlReader {
    // The last frame is the innermost open element.
    std::vector<Frame> open;
    std::optional<Value> root;
    // The dict and array frames now in open; plist does not count towards the nesting limit.
    int containers = 0;
    bool failed = false;

    void start(const char* name) {
        if (failed) return;
        const std::optional<Element> element = elementNamed(name);
        // The first element has to be plist, and plist may not appear again inside it; either
        // breach makes the two sides differ.
        if (!element || (open.empty() != (*element == Element::plist))) return fail();
        if (!open.empty()) {
            Frame& parent = open.back();
            if (!isContainer(parent.element)) return fail();
            if (parent.element == Element::plist && (parent.filled || *element == Element::key)) return fail();
            if (parent.element == Element::array && *element == Element::key) return fail();
            // Keys and values must alternate. The two sides are equal in both wrong cases: a
            // second key while one is waiting, and a value while none is.
            if (parent.element == Element::dict && parent.key.has_value() == (*element == Element::key)) return fail();
        }
        if (*element == Element::dict || *element == Element::array) {
            if (++containers > deepestNesting) return fail();
        }
        Frame frame{*element, {}, {}, false, {}};
        // The empty container has to be there from the start, because end adds children through
        // std::get, which throws when the variant holds another type.
        if (*element == Element::dict) frame.value = Dictionary{};
        if (*element == Element::array) frame.value = Array{};
        open.push_back(std::move(frame));
    }

    void end() {
        if (failed) return;
        // Expat pairs the tags and each start that did not fail pushed a frame, so there is one to
        // take. Popping it first makes open.back() the parent.
        Frame frame = std::move(open.back());
        open.pop_back();
        if (frame.element == Element::plist) {
            if (!frame.filled) return fail();
            root = std::move(frame.value);
            return;
        }
        if (frame.element == Element::dict || frame.element == Element::array) --containers;
        if (frame.element == Element::dict && frame.key) return fail();  // a key without its value
        Frame& parent = open.back();
        if (frame.element == Element::key) {
            // Keys are kept with their white space, as strings are; only numbers, dates and data
            // have it removed.
            parent.key = std::move(frame.text);
            return;
        }
        std::optional<Value> value = valueOf(frame);
        if (!value) return fail();
        if (parent.element == Element::plist) {
            parent.value = std::move(*value);
            parent.filled = true;
        } else if (parent.element == Element::array) {
            std::get<Array>(parent.value.content).push_back(std::move(*value));
        } else {
            // start let this value in only with a key waiting, so parent.key is set. A repeated
            // key takes the later value, and the reset admits the next key.
            std::get<Dictionary>(parent.value.content).insert_or_assign(std::move(*parent.key), std::move(*value));
            parent.key.reset();
        }
    }

    static std::optional<Value> valueOf(Frame& frame) {
        switch (frame.element) {
            case Element::string: return Value(std::move(frame.text));
            case Element::integer:
                if (auto n = integerFrom(frame.text)) return Value(*n);
                return std::nullopt;
            case Element::real:
                if (auto n = realFrom(frame.text)) return Value(*n);
                return std::nullopt;
            case Element::yes: return Value(true);
            case Element::no: return Value(false);
            case Element::date:
                if (auto d = dateFromText(trimmed(frame.text))) return Value(*d);
                return std::nullopt;
            case Element::data:
                if (auto d = dataFrom(frame.text)) return Value(std::move(*d));
                return std::nullopt;
            // Reached by dict and array only, as end deals with plist and key before it calls
            // this.
            default: return std::move(frame.value);
        }
    }

    void characters(const char* data, int length) {
        if (failed || open.empty()) return;
        Frame& top = open.back();
        if (isContainer(top.element)) {
            // Only layout may stand between a container's elements.
            if (!trimmed(std::string_view(data, static_cast<std::size_t>(length))).empty()) fail();
            return;
        }
        // Expat may deliver one run of text in several pieces, so they are joined here and judged
        // only when the element ends.
        top.text.append(data, static_cast<std::size_t>(length));
    }

    void fail() { failed = true; }
};

// A library that cannot be loaded says nothing about the text being read, so it leaves parseXml as
// a PropertyListError and not as nullopt.
const Expat::ExpatFunctions& loadedExpat() {
    try {
        return Expat::expat();
    } catch (const RuntimeLibrary::LoadError& error) {
        throw PropertyListError(error.what());
    }
}

}  // namespace

std::optional<Value> parseXml(std::string_view bytes) {
    // Expat takes the length as an int, and the cast below would garble a larger one.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    const Expat::ExpatFunctions& api = loadedExpat();
    // The parser is freed on every way out. Naming the encoding here overrides the one the
    // document declares.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(api.parserFree)> parser(api.parserCreate("UTF-8"),
                                                                                      api.parserFree);
    if (!parser) return std::nullopt;
    XmlReader reader;
    // The handlers are plain C function pointers and capture nothing, so they reach the reader
    // through this pointer.
    api.setUserData(parser.get(), &reader);
    api.setElementHandler(
        parser.get(), [](void* r, const XML_Char* name, const XML_Char**) { static_cast<XmlReader*>(r)->start(name); },
        [](void* r, const XML_Char*) { static_cast<XmlReader*>(r)->end(); });
    api.setCharacterDataHandler(parser.get(), [](void* r, const XML_Char* data, int length) {
        static_cast<XmlReader*>(r)->characters(data, length);
    });
    // XML_TRUE marks the only piece as the last one, so a document that breaks off early is an
    // error.
    if (api.parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;
    // Well-formed XML can still break the rules for property lists.
    if (reader.failed) return std::nullopt;
    return std::move(reader.root);
}

std::optional<Date> dateFromText(std::string_view text) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // A character that is not a digit gives -1, which the range tests below refuse for each field.
    const auto field = [&](std::size_t at, std::size_t width) -> int {
        int n = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // A second of 60 is let in for leap seconds; timegm carries it over, so 23:59:60 becomes
    // 00:00:00 of the next day.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm tm{};
    // tm counts years from 1900 and months from 0: January 2001 is 101 and 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm takes the fields as UTC, where mktime would apply the local time zone.
    const std::time_t seconds = ::timegm(&tm);
    return Date{static_cast<double>(seconds) - Clock::referenceEpoch};
}

std::string dateText(Date date) {
    // Rounds down and not towards zero: half a second before 2001 is written as
    // 2000-12-31T23:59:59, where cutting the fraction off would give 2001.
    const double since1970 = std::floor(date.secondsSince2001) + Clock::referenceEpoch;
    // Years 1 to 9999 only: the form has four digits for the year.
    if (!std::isfinite(since1970) || since1970 < -62135596800.0 || since1970 > 253402300799.0)
        throw PropertyListError("a date outside the years 1-9999 cannot be written");
    // The conversion has to come after the range test, since it is undefined for a NaN or a value
    // the type cannot hold.
    const auto seconds = static_cast<std::time_t>(since1970);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char out[80];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

}  // namespace PropertyList
