#pragma once
// One helper thread for the whole program that runs a piece of work while its caller runs
// another, so a received piece is hashed while it is written. The helper serves one
// caller at a time: a caller that finds it busy, or a program that could not make it,
// runs both pieces itself. Made at its first use and kept to the program's end.

#include <functional>

namespace WorkBeside {

// Runs `beside` on the helper and `here` on this thread, and returns once both are done;
// an exception of `beside` is thrown before one of `here`.
void together(const std::function<void()>& beside, const std::function<void()>& here);

}  // namespace WorkBeside
