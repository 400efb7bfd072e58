/*
 * Both lists are counted back from the caller's `now`, so their ages never change: up for 1.5 h,
 * drops 2 h and 25 h back.
 */
#include "Tavrin_Kelvane/Render/VPNDemo.hpp"

#include <chrono>

namespace Render::VPNDemo {

std::vector<VPNController::Up> up(Date now) { return {{"F5 BIG-IP", now - std::chrono::seconds(5400)}}; }

std::vector<VPNDrop> drops(Date now) {
    return {{"F5 BIG-IP", now - std::chrono::seconds(7200), 28800, VPNDrop::Cause::unknown, 4'000'000, 2},
            {"F5 BIG-IP", now - std::chrono::seconds(90'000), 2460, VPNDrop::Cause::quiet, 9000, 0}};
}

}  // namespace Render::VPNDemo
