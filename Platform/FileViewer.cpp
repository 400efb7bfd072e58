/*
 * Turns paths into file URIs and sends them as one array in a D-Bus ShowItems call, then waits for
 * the reply. Bus errors thrown along the way leave as FileViewerError, so callers need not know
 * about SdBus.
 */
#include "Platform/FileViewer.hpp"

#include "Platform/SdBus.hpp"

#include <algorithm>
#include <cstdint>

namespace FileViewer {

std::string fileUri(const std::string& path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The byte must be unsigned: a negative char would give a negative index into `digits`. A
    // space (0x20) becomes "%20", and a two-byte UTF-8 letter C3 A9 becomes "%C3%A9".
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 0x0F];
        }
    }
    return uri;
}

void showItems(const std::string& busAddress, const std::vector<std::string>& paths, double seconds) {
    if (busAddress.empty()) throw FileViewerError("no session bus");
    try {
        SdBus::Connection bus(busAddress);
        const SdBus::Api& f = bus.functions();
        SdBus::Message request = bus.methodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                "org.freedesktop.FileManager1", "ShowItems");
        SdBus::check(f.messageOpenContainer(request.get(), 'a', "s"), "ShowItems");
        for (const std::string& path : paths) {
            const std::string uri = fileUri(path);
            SdBus::check(f.messageAppend(request.get(), "s", uri.c_str()), "ShowItems");
        }
        // The array has to be closed before the next append, which adds the call's second
        // argument, a plain string.
        SdBus::check(f.messageCloseContainer(request.get()), "ShowItems");
        SdBus::check(f.messageAppend(request.get(), "s", ""), "ShowItems");
        // Two seconds become 2000000 microseconds; zero or a negative time is raised to one
        // microsecond, so the time-out passed on is never zero and the unsigned cast never sees a
        // negative number.
        const auto micros = static_cast<std::uint64_t>(std::max(seconds, 0.000001) * 1e6);
        bus.call(request, micros);
    } catch (const SdBus::SdBusError& e) {
        throw FileViewerError(e.what());
    }
}

}  // namespace FileViewer
