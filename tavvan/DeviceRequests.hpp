#pragma once
// The record of what paired devices asked this machine to do: every paired device may
// act, so each acting request leaves a line naming the device before it acts, in
// remote/device-requests.jsonl (0600), kept to about 1 MiB with one older file beside it.

#include "Platform/Clock.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace RemoteServices {

struct DeviceRequest {
    Date date{};
    std::string device;  // the device's id
    std::string name;    // the name it was paired under
    std::string op;
    bool relayed = false;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("device", self.device)("name", self.name)("op", self.op)("relayed", self.relayed);
    }
};

inline constexpr const char* deviceRequestsFile = "device-requests.jsonl";
inline constexpr std::uint64_t deviceRequestsRotateAt = 1 << 20;

// Appends the line of `op` asked by `asker`; false when it could not be written.
bool recordDeviceRequest(std::string_view op, const Term::RemoteGateway::Asker& asker);

}  // namespace RemoteServices
