#pragma once
// The address of a Unix stream socket by its path, for every program that binds or
// connects one.

#include <optional>
#include <string_view>

#include <sys/un.h>

// The address naming `path`; nothing when the path does not fit in the address with its
// closing NUL (107 bytes here). A path is never cut to fit: the shorter one would name
// another file.
std::optional<sockaddr_un> unixAddress(std::string_view path);
