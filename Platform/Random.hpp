#pragma once
// Random bytes from the kernel's generator.

#include <cstddef>

namespace Random {

// Fills `size` bytes at `out`; aborts the process when the kernel cannot give them,
// since every caller relies on them being unpredictable.
void fill(void* out, std::size_t size);

}  // namespace Random

#include <string>

namespace Random {

// A random (version 4) UUID in upper-case 36-character text form.
std::string uuid();

}  // namespace Random
