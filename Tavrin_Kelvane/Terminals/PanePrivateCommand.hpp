#pragma once
// The pane's own escape commands (OSC 1337: "Key" or "Key=value") read into what they ask
// for. Unknown keys, badge templates that do not decode and cursor shapes that do not read
// ask for nothing.

#include "TermCore/Screen/Terminal.hpp"

#include <optional>
#include <string>
#include <string_view>

struct PanePrivateCommand {
    enum class Kind { none, setMark, currentDir, badgeFormat, requestAttention, stealFocus, clearScrollback, cursorShape };
    Kind kind = Kind::none;
    // The folder, the decoded badge template ("" when it does not decode) or the attention
    // value.
    std::string value;
    // For cursorShape: the shape, or none for a number that names no shape.
    std::optional<Term::CursorShape> shape;

    // What follows "1337;".
    static PanePrivateCommand read(std::string_view payload);
};
