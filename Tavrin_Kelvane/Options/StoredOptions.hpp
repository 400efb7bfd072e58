#pragma once
// The queue and guard options as stored in the application's user defaults, the document
// the command-line tool reads too. Every change is written at once; a write that fails
// beeps, says so in one line on standard error and leaves the stored value as it was.

#include <cstdint>
#include <functional>
#include <string_view>

namespace StoredOptions {

// The stored whole number, or `fallback` when none is stored as one.
std::int64_t integer(std::string_view key, std::int64_t fallback);
// The stored switch, or `fallback` when none is stored as one.
bool flag(std::string_view key, bool fallback);

// Store one value; false when it could not be written.
bool setInteger(std::string_view key, std::int64_t value);
bool setFlag(std::string_view key, bool value);

}  // namespace StoredOptions

// A value the owner changes, kept by the view's host.
template <class T>
struct OptionBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};
