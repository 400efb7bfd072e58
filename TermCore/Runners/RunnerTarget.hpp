#pragma once
// A lending machine as the sending side knows it: its identifier (the "id" its service
// announcement carries), its name, its static public key and, where no service discovery
// runs, the address it listens at.

#include "LinkCore/RemoteIdentity.hpp"

#include <optional>
#include <string>

struct RunnerTarget {
    std::string macID;
    std::string name;
    RemoteIdentity::Base64Bytes key;     // 32 raw bytes; standard padded base64 in JSON
    std::optional<std::string> address;  // "HOST:PORT": then the network is not searched

    bool operator==(const RunnerTarget&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("address", self.address)("key", self.key)("macID", self.macID)("name", self.name);
    }
};
