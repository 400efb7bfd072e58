#pragma once
// An open screen stream as the screen-beacon file lists it.

#include "Platform/Clock.hpp"

#include <string>

namespace ScreenBeacon {

struct Stream {
    std::string id;
    std::string name;
    Date since{};  // when the stream opened

    friend bool operator==(const Stream&, const Stream&) = default;
};

}  // namespace ScreenBeacon
