#pragma once
// The pages a program's start alone needed, let go once it has started. Loading a program
// and its libraries reads their relocation and symbol tables and runs their set-up code;
// the kernel maps every page of a file it reads around the one asked for as well. After
// the start most of those pages are not read again, yet they stay mapped and count in
// what the process holds.
//
// `release` unmaps the read-only segments (code, constant data, the loader's tables) of
// every object the process has loaded. Their pages were never written, so nothing is
// lost: each stays in the page cache and is mapped again the next time it is read, as
// after the kernel itself reclaimed it. Segments that may hold written pages are left:
// writable ones (data, and the relocated read-only-after-start data inside them), those of
// an object whose code the loader patched (text relocations), and every segment while a
// debugger is attached, whose breakpoints are written into the code. The kernel's own
// shared object, mapped into every process, is left as well.

#include <cstddef>

namespace StartupPages {

struct Released {
    std::size_t segments = 0;  // segments unmapped
    std::size_t bytes = 0;     // their size (mapped or not)
};

Released release();

}  // namespace StartupPages
