#pragma once
// Control frames the host sends, each within the longest body its clients read: a frame
// longer than that would break the stream of every client it went to.

#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include <cstddef>
#include <string>

namespace Term {

// The encoded control frame of `message` when its body is at most `limit` bytes. A
// session list that would pass it gives up its sessions' details (working folder,
// foreground program, kept and last command), the last sessions' first, and then, when
// that is not enough, its last sessions. Any other message that would pass it goes as an
// "error" saying "the answer does not fit in one frame", about the same session when its
// id is at most 255 bytes.
std::string fittedControlFrame(TermMessage message, std::size_t limit = TermFrame::maxBody);

}  // namespace Term
