#pragma once
// How long a session's title may be. The host keeps, lists and saves titles cut to it,
// whatever gave them (a client's "create" or "rename", the terminal's own program, a saved
// session), and the windows let the owner type no more. A multiplexer terminal's title,
// which carries its address, may be longer.

#include <cstddef>
#include <string>
#include <string_view>

namespace Term {

// Characters as a reader sees them (grapheme clusters), of at most 8 bytes each.
inline constexpr std::size_t longestSessionTitle = 80;

// The longest title, in bytes, that names a multiplexer terminal ("quillo" and its address)
// and is kept whole.
inline constexpr std::size_t longestAddressTitle = 1024;

// `title` whole when it is no longer, or when it names a multiplexer terminal in at most
// `longestAddressTitle` bytes; else its first `longestSessionTitle` characters, cut between
// characters, never inside one.
std::string cutSessionTitle(std::string_view title);

}  // namespace Term
