/*
 * Ties the four scheme formats to their names, file extensions, recognisers, readers and writers.
 * An import runs the raw bytes through detection and then hands the same bytes to the one reader
 * chosen; an export goes straight from the format to its writer. The choices are switches over the
 * stored case, so a new case needs a branch in each switch as well as a place in the array of
 * cases.
 */
#include "TermCore/Schemes/SchemeFormat.hpp"

#include "Platform/PropertyList.hpp"
#include "TermCore/Schemes/SchemeFiles.hpp"
#include "VantorCore/Text/Pattern.hpp"

const std::array<SchemeFormat, 4>& SchemeFormat::allCases() {
    static const std::array<SchemeFormat, 4> cases{iTerm, ghostty, kitty, warp};
    return cases;
}

std::string_view SchemeFormat::rawValue() const {
    switch (value_) {
        case iTerm: return "iTerm";
        case ghostty: return "ghostty";
        case kitty: return "kitty";
        case warp: return "warp";
    }
    return "";
}

std::optional<SchemeFormat> SchemeFormat::fromRawValue(std::string_view raw) {
    // Searches the listed cases by their raw values, so a case left out of allCases could not be
    // found here.
    for (const SchemeFormat& format : allCases())
        if (format.rawValue() == raw) return format;
    return std::nullopt;
}

std::string_view SchemeFormat::fileExtension() const {
    switch (value_) {
        case iTerm: return "itermcolors";
        case ghostty: return "";
        case kitty: return "conf";
        case warp: return "yaml";
    }
    return "";
}

std::optional<SchemeFormat> SchemeFormat::detect(std::string_view bytes) {
    const std::optional<PropertyList::Value> list = PropertyList::parse(bytes);
    // A dictionary root settles the format before any pattern runs, so "palette =" inside a
    // property list's text cannot make it Ghostty.
    if (list && list->dictionary()) return iTerm;
    static const Text::Pattern ghosttyLine(R"((?m)^\s*palette\s*=)");
    static const Text::Pattern warpLine(R"((?m)^\s*terminal_colors\s*:)");
    static const Text::Pattern kittyLine(R"((?m)^\s*color0\s+#?[0-9A-Fa-f]{6})");
    // The first match decides: a text with both a "palette =" line and a "color0" line is read as
    // Ghostty.
    if (ghosttyLine.foundIn(bytes)) return ghostty;
    if (warpLine.foundIn(bytes)) return warp;
    if (kittyLine.foundIn(bytes)) return kitty;
    return std::nullopt;
}

std::optional<TerminalText::Colors> SchemeFormat::importColors(std::string_view bytes) {
    const std::optional<SchemeFormat> format = detect(bytes);
    if (!format) return std::nullopt;
    switch (format->value_) {
        case iTerm: return TerminalText::Colors::fromItermcolors(bytes);
        case ghostty: return SchemeFiles::readGhostty(bytes);
        case kitty: return SchemeFiles::readKitty(bytes);
        case warp: return SchemeFiles::readWarp(bytes);
    }
    return std::nullopt;
}

std::string SchemeFormat::exportColors(const TerminalText::Colors& colors, std::string_view name) const {
    switch (value_) {
        case iTerm: return SchemeFiles::writeIterm(colors);
        case ghostty: return SchemeFiles::writeGhostty(colors, name);
        case kitty: return SchemeFiles::writeKitty(colors, name);
        case warp: return SchemeFiles::writeWarp(colors, name);
    }
    return "";
}
