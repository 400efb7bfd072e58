#include "TermCore/Host/SessionTitle.hpp"

#include "VantorCore/Text/Graphemes.hpp"

namespace Term {

std::string cutSessionTitle(std::string_view title) { return Text::clipped(title, longestSessionTitle, ""); }

}  // namespace Term
