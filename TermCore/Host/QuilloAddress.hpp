#pragma once
// Sessions of the host that show a terminal of the outside multiplexer are titled
// "quillo " and the terminal's address; this recognises them.

#include "RemoteCore/HostProtocol/TermMessage.hpp"

#include <optional>
#include <string>

namespace Term {

// The multiplexer address the session shows: the title after "quillo ", when that is one
// or two "/"-separated pieces, none empty, of letters, marks, digits, ".", "_" and "-".
// Nothing for any other title.
std::optional<std::string> quilloAddress(const TermSessionInfo& info);

}  // namespace Term
