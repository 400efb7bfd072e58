#pragma once
// The demonstration files of the remote-access pages, one step per page: each step
// changes the files of the remote folder in force with their owners' own writers, the
// way the owner, the assistant's sign-in and the paired devices would change them.
//
//   0  the connector's settings: on, ~/Projects, changing files and commands allowed
//   1  the connect window open for 10 minutes
//   2  a sign-in waiting, its first code refused with 2 tries left
//   3  the code refused with no tries left, the sign-in gone
//   4  two granted connections, one with a call 5 minutes ago; no window, no verdict
//   5  remote access on, "MacBook Air" and "iPhone" paired, the Mac's screen allowed
//   6  the Mac allowed as a runner, guests after 15 idle minutes
//   7  the phone's pushes with the watchdog, which checked in 40 s ago
//
// Nothing is sent anywhere: the watchdog's check-in is made and dropped.

#include <cstddef>

namespace Render::RemoteDemo {

inline constexpr std::size_t steps = 8;
void writeStep(std::size_t step);

}  // namespace Render::RemoteDemo
