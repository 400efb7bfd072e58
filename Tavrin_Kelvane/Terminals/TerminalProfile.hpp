#pragma once
// What a terminal pane looks like and how it starts (a profile), the output triggers it
// carries and the colour schemes it names, with the JSON form the settings document keeps
// them in. Qt-free values.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A stored profile or scheme list that is not the JSON this program writes.
struct ProfileCodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TerminalTrigger {
    std::string id;
    std::string pattern;
    std::string action;  // "notify", "bell", "attention" or "send"
    std::string parameter;
    bool enabled = true;

    bool operator==(const TerminalTrigger&) const = default;
};

enum class CursorStyle { blinkBlock, steadyBlock, blinkUnderline, steadyUnderline, blinkBar, steadyBar };

struct TerminalProfile {
    std::string id;
    std::string name;
    std::string fontName;
    double fontSize = 13;
    std::optional<double> lineSpacing;
    std::string scheme;
    std::optional<std::string> lightScheme;
    std::string cursor;
    bool cursorBlink = true;
    bool optionAsMeta = false;
    std::int64_t scrollbackLines = 10000;
    std::string directory;
    std::string directoryPath;
    std::string command;
    std::string badge;
    std::vector<TerminalTrigger> triggers;

    bool operator==(const TerminalProfile&) const = default;

    // "Обычный" with a fresh id: "Kelvane Dark", 13 points of the system's monospaced
    // font, a blinking block, 10,000 lines of scrollback, started in the home folder.
    static TerminalProfile standard();

    // The emulator's cursor of `cursor` and `cursorBlink`; an unknown text is a block.
    CursorStyle cursorStyle() const;
    // The line height factor applied: `lineSpacing`, 1.1 when absent.
    double appliedLineSpacing() const { return lineSpacing.value_or(1.1); }
};

struct TerminalScheme {
    std::string name;
    std::vector<std::string> ansi;
    std::string foreground;
    std::string background;
    std::string cursor;
    std::string selection;
    std::optional<std::string> license;
    std::optional<std::string> source;

    bool operator==(const TerminalScheme&) const = default;

    // A scheme file's colours under `name`: nothing when the file's format is not known.
    // Without a cursor colour the foreground serves, without a selection colour "3A5A8C".
    static std::optional<TerminalScheme> parse(std::string_view bytes, const std::string& name);
};

// The stored forms: compact JSON arrays, keys in the order of the fields, optionals left out.
std::string encodeProfiles(const std::vector<TerminalProfile>& profiles);
std::string encodeSchemes(const std::vector<TerminalScheme>& schemes);
// Every listed key is required (but the optional ones) and of its kind; unknown keys are
// ignored. Throws ProfileCodingError naming the first element that does not decode.
std::vector<TerminalProfile> decodeProfiles(std::string_view json);
std::vector<TerminalScheme> decodeSchemes(std::string_view json);

// A colour text: red, green and blue of a base-16 number of at most 32 bits, an optional
// leading "+" allowed; anything else is black. Bits 24-31 are ignored.
struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb colorFromHex(std::string_view text);

