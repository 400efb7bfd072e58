/*
 * Turns a size, a user and a folder into one socket name and tries to bind it, with success as the
 * claim. The descriptor is the whole claim: moving hands it over and leaves -1 behind, and closing
 * it frees the name.
 */
#include "widget/WidgetInstance.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

std::optional<WidgetInstance> WidgetInstance::take(LoadWidget::Family family, uid_t user) {
    // The folder by its FNV-1a hash: a name has at most 107 bytes.
    std::uint64_t folder = 14695981039346656037ull;
    // The cast keeps bytes above 127, as in UTF-8 paths, from being sign-extended into the high
    // bits.
    for (const char c : LoadWidget::groupFolder().string()) folder = (folder ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(folder));
    const std::string name =
        "tavrin-widget-" + std::to_string(user) + "-" + std::string(LoadWidget::rawValue(family)) + "-" + hash;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name: a leading NUL, then the name, no file behind it.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length ends exactly at the name: in an abstract address trailing zeros would count as
    // part of it.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return WidgetInstance(fd, user);
}

WidgetInstance::WidgetInstance(WidgetInstance&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), user_(other.user_) {}

WidgetInstance& WidgetInstance::operator=(WidgetInstance&& other) noexcept {
    if (this != &other) {
        // The name held so far is given up here.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        user_ = other.user_;
    }
    return *this;
}

WidgetInstance::~WidgetInstance() {
    if (fd_ >= 0) ::close(fd_);
}
