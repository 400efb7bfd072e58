// Writes property lists in the XML form.

#include "Platform/Base64.hpp"
#include "Platform/PropertyListForms.hpp"

#include <charconv>
#include <cmath>

namespace PropertyList {

namespace {

// The length of the UTF-8 sequence at the start of `s` when it is well-formed and a
// character XML 1.0 may carry, else 0.
std::size_t xmlCharacterLength(std::string_view s) {
    // The text must not be empty, as its first byte is read at once.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || s.size() < length) return 0;
    // Keeps the first byte's share of the code point: the mask is 0x1F for length 2, 0x0F for 3
    // and 0x07 for 4. The bytes E2 82 AC give 2, then 0x82, then 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(i) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs so many bytes. This refuses overlong
    // forms, such as C1 81, which decodes to 0x41 and is below 0x80.
    const char32_t least[]{0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return 0;
    return length;
}

std::string escapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t n = xmlCharacterLength(text);
        if (n == 0) throw PropertyListError("a text holds bytes that are not UTF-8 or a character XML cannot carry");
        // The characters replaced are single bytes, so looking at the first is enough; a longer
        // sequence falls to the default and is copied whole.
        switch (text[0]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;  // a bare CR would be read back as a line feed
            default: out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out;
}

std::string realText(double n) {
    if (!std::isfinite(n)) throw PropertyListError("a real that is not finite cannot be written");
    char out[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale: 0.1 is written as 0.1.
    const auto result = std::to_chars(out, out + sizeof out, n);
    return std::string(out, result.ptr);
}

// Walks the tree once and appends to out. write picks the item overload for the held type, and the
// overloads for containers call write for their elements. An error throws in the middle of the
// walk, so out is complete only once the outermost write has returned.
class Writer {
public:
    std::string out;

    void write(const Value& value, int depth) {
        const std::string indent(static_cast<std::size_t>(depth), '\t');
        std::visit([&](const auto& v) { item(v, indent, depth); }, value.content);
    }

private:
    void line(const std::string& indent, std::string_view text) {
        out += indent;
        out += text;
        out += '\n';
    }
    // Takes the text as it is, so callers must escape what may hold markup. No layout is added
    // between the tags, as it would become part of a string.
    void leaf(const std::string& indent, std::string_view tag, std::string_view text) {
        line(indent, "<" + std::string(tag) + ">" + std::string(text) + "</" + std::string(tag) + ">");
    }

    void item(const std::string& v, const std::string& indent, int) { leaf(indent, "string", escapedText(v)); }
    void item(std::int64_t v, const std::string& indent, int) { leaf(indent, "integer", std::to_string(v)); }
    void item(double v, const std::string& indent, int) { leaf(indent, "real", realText(v)); }
    void item(bool v, const std::string& indent, int) { line(indent, v ? "<true/>" : "<false/>"); }
    void item(const Date& v, const std::string& indent, int) { leaf(indent, "date", dateText(v)); }
    void item(const Data& v, const std::string& indent, int) { leaf(indent, "data", Base64::encoded(v.bytes)); }

    void item(const Array& v, const std::string& indent, int depth) {
        deeper(depth);
        if (v.empty()) return line(indent, "<array/>");
        line(indent, "<array>");
        for (const Value& element : v) write(element, depth + 1);
        line(indent, "</array>");
    }

    void item(const Dictionary& v, const std::string& indent, int depth) {
        deeper(depth);
        if (v.empty()) return line(indent, "<dict/>");
        line(indent, "<dict>");
        for (const auto& [key, element] : v) {
            leaf(indent + '\t', "key", escapedText(key));
            write(element, depth + 1);
        }
        line(indent, "</dict>");
    }

    // Depth starts at 0 for the root, hence the + 1. The limit is the one the XML reader applies,
    // so a tree it would refuse as too deep is not written.
    static void deeper(int depth) {
        if (depth + 1 > deepestNesting) throw PropertyListError("containers nest deeper than 64");
    }
};

}  // namespace

std::string xml(const Value& root) {
    Writer writer;
    writer.out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writer.write(root, 0);
    writer.out += "</plist>\n";
    // out is a member and not a local variable, so without the move it would be copied.
    return std::move(writer.out);
}

}  // namespace PropertyList
