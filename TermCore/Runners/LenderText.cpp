#include "TermCore/Runners/LenderText.hpp"

#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Visible.hpp"

namespace LenderText {

std::string shown(std::string_view text) { return Text::clipped(Text::visible(text), longest, "\u2026"); }

}  // namespace LenderText
