#pragma once
// Makes sure a session host answers on its socket, starting `tavvan term-host` when none
// does. The host is no service of the system: whichever client needs it first starts it,
// and it lives on after that client ends.

#include <string>

namespace Term::TermHostLauncher {

// True once a host accepts a connection on `socket`: at once when one already does, else
// after starting `cli term-host` (a session of its own, standard streams on /dev/null,
// this process's environment) and retrying every 100 ms. False when the program could
// not be started or no host answered within `timeout` seconds; a started host is left
// running either way. Blocks the calling thread meanwhile. A host this process started is
// reaped when it ends, so a starter that lives on keeps no zombie.
bool ensureRunning(const std::string& cli, const std::string& socket, double timeout);

// Whether a host accepts a connection on `socket` now (the connection is closed again).
bool answers(const std::string& socket);

}  // namespace Term::TermHostLauncher
