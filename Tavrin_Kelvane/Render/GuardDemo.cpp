/*
 * Fills the guard's fields directly, from fixed values and the caller's time; the paused tree's
 * two pids are also among the four demoted ones.
 */
#include "Tavrin_Kelvane/Render/GuardDemo.hpp"

namespace Render {

OverloadGuard demoOverloadGuard(Date now) {
    OverloadGuard guard;
    guard.slowing = true;
    guard.demoted = {101, 102, 103, 104};
    OverloadGuard::Paused paused;
    paused.root = 101;
    paused.name = "xcodebuild";
    paused.pids = {101, 102};
    paused.bytes = 5'600'000'000;
    paused.since = now;
    guard.paused = {paused};
    return guard;
}

}  // namespace Render
