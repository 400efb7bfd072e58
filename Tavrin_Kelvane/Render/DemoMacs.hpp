#pragma once
// The paired Macs the Macs section shows in the documentation pictures: a busy Mac Studio
// reached directly, a quiet MacBook Air through the relay and a Mac mini that is offline.
// Their links never come up; their statuses are dated back from `now`.

#include "Platform/Clock.hpp"

#include <memory>

class MyMacs;

namespace Render {

std::unique_ptr<MyMacs> demoMacs(Date now);

}  // namespace Render
