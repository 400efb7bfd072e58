#include "TermCore/Host/SessionTitle.hpp"

#include "VantorCore/Quillo/QuilloDisplay.hpp"
#include "VantorCore/Text/Graphemes.hpp"

namespace Term {

std::string cutSessionTitle(std::string_view title) {
    // Cut, it would name another multiplexer terminal.
    if (title.size() <= longestAddressTitle && Quillo::addressInSessionTitle(title)) return std::string(title);
    return Text::clipped(title, longestSessionTitle, "");
}

}  // namespace Term
