#pragma once
// The colour-scheme file formats of other terminal programs: detecting a file's format,
// importing its colours and exporting a colour set as such a file.

#include "TermCore/Schemes/TerminalColors.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class SchemeFormat {
public:
    // In the order the export menu offers them.
    enum Case { iTerm, ghostty, kitty, warp };

    constexpr SchemeFormat(Case value) : value_(value) {}
    constexpr Case value() const { return value_; }
    bool operator==(const SchemeFormat&) const = default;

    static const std::array<SchemeFormat, 4>& allCases();
    std::string_view rawValue() const;
    // The case of exactly that raw value (case-sensitive); absent for any other text.
    static std::optional<SchemeFormat> fromRawValue(std::string_view raw);
    // "itermcolors", "" (Ghostty files have none), "conf", "yaml".
    std::string_view fileExtension() const;

    // iTerm2 when the bytes are a property list whose root is a dictionary; else, in the
    // text read as UTF-8, a "palette =" line means Ghostty, a "terminal_colors:" line
    // Warp, a "color0 #rrggbb" line kitty; absent otherwise.
    static std::optional<SchemeFormat> detect(std::string_view bytes);

    // The colours of a scheme file, read by its detected format's reader alone; absent
    // when no format is detected or its reader misses an ANSI colour, the foreground or
    // the background.
    static std::optional<TerminalText::Colors> importColors(std::string_view bytes);

    // The file's bytes for a scheme of that name. A missing cursor is written as the
    // foreground, a missing selection as ANSI colour 8. Only the iTerm2 writer can fail:
    // it throws PropertyList::PropertyListError from the property-list writer.
    std::string exportColors(const TerminalText::Colors& colors, std::string_view name) const;

private:
    Case value_;
};

template <>
struct std::hash<SchemeFormat> {
    std::size_t operator()(const SchemeFormat& format) const noexcept {
        return std::hash<std::string_view>{}(format.rawValue());
    }
};
