#pragma once
// One line about a link on standard error ("tavrin link: …"). Never carries a secret: callers
// pass addresses without their query.

#include <string_view>

namespace Remote {

void linkLog(std::string_view line);

}  // namespace Remote
