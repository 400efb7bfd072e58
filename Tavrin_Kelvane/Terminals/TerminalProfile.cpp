/*
 * Turns lists of profiles and schemes into JSON text and back, and resolves cursor names, imported
 * colour files and hex colours. Encoding goes through one object builder per type; decoding parses
 * the text, wraps each element in a Reader and pulls the fields out by key. Decoding is all or
 * nothing: the first missing or mistyped field throws a ProfileCodingError naming the element and
 * key. Builders and decoders must agree on the keys, so a new required field makes text stored
 * without it unreadable.
 */
#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"

#include "Platform/Random.hpp"
#include "TermCore/Schemes/SchemeFormat.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

using nlohmann::json;

// Each call draws a new id, so two standard profiles are never the same one; fields not set here
// keep the struct's defaults.
TerminalProfile TerminalProfile::standard() {
    TerminalProfile p;
    p.id = Random::uuid();
    p.name = "Обычный";
    p.scheme = "Kelvane Dark";
    p.cursor = "block";
    p.directory = "home";
    return p;
}

// Any name other than "underline" and "bar" counts as a block, so an unknown stored value still
// gives a cursor.
CursorStyle TerminalProfile::cursorStyle() const {
    if (cursor == "underline") return cursorBlink ? CursorStyle::blinkUnderline : CursorStyle::steadyUnderline;
    if (cursor == "bar") return cursorBlink ? CursorStyle::blinkBar : CursorStyle::steadyBar;
    return cursorBlink ? CursorStyle::blinkBlock : CursorStyle::steadyBlock;
}

// A file may lack two of the colours: the cursor then takes the text colour and the selection a
// fixed blue. License and source stay unset.
std::optional<TerminalScheme> TerminalScheme::parse(std::string_view bytes, const std::string& name) {
    std::optional<TerminalText::Colors> colors = SchemeFormat::importColors(bytes);
    if (!colors) return std::nullopt;
    TerminalScheme s;
    s.name = name;
    s.ansi = colors->ansi;
    s.foreground = colors->foreground;
    s.background = colors->background;
    s.cursor = colors->cursor.value_or(colors->foreground);
    s.selection = colors->selection.value_or("3A5A8C");
    return s;
}

namespace {

// nlohmann keeps an object's keys sorted unless told otherwise: the stored form keeps the
// order of the fields.
using ordered = nlohmann::ordered_json;

ordered triggerObject(const TerminalTrigger& t) {
    ordered o;
    o["id"] = t.id;
    o["pattern"] = t.pattern;
    o["action"] = t.action;
    o["parameter"] = t.parameter;
    o["enabled"] = t.enabled;
    return o;
}

ordered profileObject(const TerminalProfile& p) {
    ordered o;
    o["id"] = p.id;
    o["name"] = p.name;
    o["fontName"] = p.fontName;
    o["fontSize"] = p.fontSize;
    // An unset optional is left out rather than written as null; the reader takes both as unset.
    if (p.lineSpacing) o["lineSpacing"] = *p.lineSpacing;
    o["scheme"] = p.scheme;
    if (p.lightScheme) o["lightScheme"] = *p.lightScheme;
    o["cursor"] = p.cursor;
    o["cursorBlink"] = p.cursorBlink;
    o["optionAsMeta"] = p.optionAsMeta;
    o["scrollbackLines"] = p.scrollbackLines;
    o["directory"] = p.directory;
    o["directoryPath"] = p.directoryPath;
    o["command"] = p.command;
    o["badge"] = p.badge;
    ordered triggers = ordered::array();
    for (const TerminalTrigger& t : p.triggers) triggers.push_back(triggerObject(t));
    o["triggers"] = std::move(triggers);
    return o;
}

ordered schemeObject(const TerminalScheme& s) {
    ordered o;
    o["name"] = s.name;
    o["ansi"] = s.ansi;
    o["foreground"] = s.foreground;
    o["background"] = s.background;
    o["cursor"] = s.cursor;
    o["selection"] = s.selection;
    if (s.license) o["license"] = *s.license;
    if (s.source) o["source"] = *s.source;
    return o;
}

// Reads the keys of one element; each miss names the key and the element.
struct Reader {
    // A reference into the parsed document, which has to outlive the reader.
    const json& object;
    std::string where;

    const json& at(const char* key) const {
        auto found = object.find(key);
        if (found == object.end()) throw ProfileCodingError(where + ": \"" + key + "\" is missing");
        return *found;
    }
    [[noreturn]] void wrongKind(const char* key, const char* kind) const {
        throw ProfileCodingError(where + ": \"" + key + "\" is not " + kind);
    }
    // A null is an error here, while optionalText() reads it as unset.
    std::string text(const char* key) const {
        const json& v = at(key);
        if (!v.is_string()) wrongKind(key, "a text");
        return v.get<std::string>();
    }
    std::optional<std::string> optionalText(const char* key) const {
        auto found = object.find(key);
        if (found == object.end() || found->is_null()) return std::nullopt;
        if (!found->is_string()) wrongKind(key, "a text");
        return found->get<std::string>();
    }
    bool flag(const char* key) const {
        const json& v = at(key);
        if (!v.is_boolean()) wrongKind(key, "true or false");
        return v.get<bool>();
    }
    // Whole numbers pass too: a stored 13 is read as 13.0.
    double number(const char* key) const {
        const json& v = at(key);
        if (!v.is_number()) wrongKind(key, "a number");
        return v.get<double>();
    }
    std::optional<double> optionalNumber(const char* key) const {
        auto found = object.find(key);
        if (found == object.end() || found->is_null()) return std::nullopt;
        if (!found->is_number()) wrongKind(key, "a number");
        return found->get<double>();
    }
    // A number written with a fraction part is refused even when whole: 5000.0 is parsed as
    // floating point and reported as not a whole number.
    std::int64_t integer(const char* key) const {
        const json& v = at(key);
        if (v.is_number_integer()) return v.get<std::int64_t>();
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(v.get<std::uint64_t>());
        wrongKind(key, "a whole number");
    }
    const json& array(const char* key) const {
        const json& v = at(key);
        if (!v.is_array()) wrongKind(key, "a list");
        return v;
    }
};

json parseArray(std::string_view text, const char* what) {
    // With exceptions off, the parser marks bad text, the empty text included, as discarded, so
    // callers meet only ProfileCodingError for it.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) throw ProfileCodingError(std::string(what) + ": not JSON");
    if (!document.is_array()) throw ProfileCodingError(std::string(what) + ": not a list");
    return document;
}

Reader elementReader(const json& element, std::string where) {
    if (!element.is_object()) throw ProfileCodingError(where + ": not an object");
    return Reader{element, std::move(where)};
}

}  // namespace

std::string encodeProfiles(const std::vector<TerminalProfile>& profiles) {
    // Made an array outright: a default value is null, so an empty list would be written as
    // "null", which parseArray() refuses, instead of "[]".
    ordered list = ordered::array();
    for (const TerminalProfile& p : profiles) list.push_back(profileObject(p));
    return list.dump();
}

std::string encodeSchemes(const std::vector<TerminalScheme>& schemes) {
    ordered list = ordered::array();
    for (const TerminalScheme& s : schemes) list.push_back(schemeObject(s));
    return list.dump();
}

// One bad element throws and the profiles read before it are dropped. Keys not asked for are
// ignored, and repeated ids are not looked for.
std::vector<TerminalProfile> decodeProfiles(std::string_view text) {
    json document = parseArray(text, "profiles");
    std::vector<TerminalProfile> profiles;
    for (std::size_t i = 0; i < document.size(); ++i) {
        // Counted from 1 for the reader of the message, as in: profile 2, trigger 1: "action" is
        // not a text.
        Reader r = elementReader(document[i], "profile " + std::to_string(i + 1));
        TerminalProfile p;
        p.id = r.text("id");
        p.name = r.text("name");
        p.fontName = r.text("fontName");
        p.fontSize = r.number("fontSize");
        p.lineSpacing = r.optionalNumber("lineSpacing");
        p.scheme = r.text("scheme");
        p.lightScheme = r.optionalText("lightScheme");
        p.cursor = r.text("cursor");
        p.cursorBlink = r.flag("cursorBlink");
        p.optionAsMeta = r.flag("optionAsMeta");
        p.scrollbackLines = r.integer("scrollbackLines");
        p.directory = r.text("directory");
        p.directoryPath = r.text("directoryPath");
        p.command = r.text("command");
        p.badge = r.text("badge");
        const json& triggers = r.array("triggers");
        for (std::size_t t = 0; t < triggers.size(); ++t) {
            Reader tr = elementReader(triggers[t], r.where + ", trigger " + std::to_string(t + 1));
            // The values follow the order of the trigger's fields, and braces evaluate them left
            // to right, so the first bad key in this order is the one reported.
            p.triggers.push_back({tr.text("id"), tr.text("pattern"), tr.text("action"), tr.text("parameter"),
                                  tr.flag("enabled")});
        }
        profiles.push_back(std::move(p));
    }
    return profiles;
}

std::vector<TerminalScheme> decodeSchemes(std::string_view text) {
    json document = parseArray(text, "schemes");
    std::vector<TerminalScheme> schemes;
    for (std::size_t i = 0; i < document.size(); ++i) {
        Reader r = elementReader(document[i], "scheme " + std::to_string(i + 1));
        TerminalScheme s;
        s.name = r.text("name");
        // Any number of texts is accepted, and whether they are colours is not looked at here.
        for (const json& c : r.array("ansi")) {
            if (!c.is_string()) r.wrongKind("ansi", "a list of texts");
            s.ansi.push_back(c.get<std::string>());
        }
        s.foreground = r.text("foreground");
        s.background = r.text("background");
        s.cursor = r.text("cursor");
        s.selection = r.text("selection");
        s.license = r.optionalText("license");
        s.source = r.optionalText("source");
        schemes.push_back(std::move(s));
    }
    return schemes;
}

// "3A5A8C" gives 58, 90, 140. Short forms are not widened: "FFF" is the number 0x000FFF, so 0, 15,
// 255 and not white.
Rgb colorFromHex(std::string_view text) {
    // from_chars takes no plus sign, so one is removed first; a second one makes the text
    // unreadable.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return {};
    std::uint32_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, 16);
    // The whole text must be digits: "12zz" stops early and "#3A5A8C" does not start, and more
    // than 32 bits is out of range. All of them give the default colour.
    if (error != std::errc{} || end != text.data() + text.size()) return {};
    // Each cast keeps the low eight bits, so the top byte of an eight-digit text is dropped:
    // "FF3A5A8C" reads as "3A5A8C".
    return Rgb{static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}
