/*
 * Withholds a quota percentage read before a reset that has since passed; a reading taken at the
 * reset instant still counts.
 */
#include "RemoteCore/Wire/RemoteQueue.hpp"

std::optional<std::int64_t> RemoteQuotaProvider::remaining(const Window& window, Date now) const {
    if (!readAt) return std::nullopt;
    if (window.resets && now >= *window.resets && *readAt < *window.resets) return std::nullopt;
    return window.remaining;
}
