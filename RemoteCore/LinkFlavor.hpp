#pragma once
// What both ends of a link agree on per product: the pairing link's URL scheme, the service
// type it is advertised under and the handshake's prologue.

#include <string>

namespace Remote {

struct LinkFlavor {
    std::string scheme;
    std::string bonjourType;
    std::string prologue;

    static const LinkFlavor main;
    static const LinkFlavor notch;
};

inline const LinkFlavor LinkFlavor::main{"tavrinvantor", "_tavrinvantor._tcp", "OvbiczSxggjb/0"};
inline const LinkFlavor LinkFlavor::notch{"lintra", "_lintra._tcp", "Ezkizp/2"};

namespace RemoteService {
inline constexpr const char* bonjourType = "_tavrinvantor._tcp";
}

}  // namespace Remote
