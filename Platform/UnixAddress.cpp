/*
 * Copies a path into a zeroed address, whose untouched bytes supply the closing NUL.
 */
#include "Platform/UnixAddress.hpp"

#include <cstring>

std::optional<sockaddr_un> unixAddress(std::string_view path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}
