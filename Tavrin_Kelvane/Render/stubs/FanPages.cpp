// Until its views are drawn, this group's pages are not in this build.
#include "Tavrin_Kelvane/Render/Pages.hpp"

namespace Render {

Outcome fanPages(RenderRun&, std::string_view) { return Outcome::notBuilt; }

}  // namespace Render
