#pragma once
// Shared libraries opened by soname when a feature first needs them rather than at every
// start: a program that never asks for HTTP, archives, cryptography or XML never maps
// those libraries, nor the ones they pull in. Callers compile against the library's own
// headers for its types and bind the functions they call into a table of pointers.
//
// A table is loaded once per process (a function-local static: threads that ask at the
// same time wait for one load) and its library stays loaded for the rest of the process.
// A load that fails throws and is tried again by the next caller.

#include <stdexcept>
#include <string>

namespace RuntimeLibrary {

// The library cannot be opened or lacks a function. The text names the library first:
// "libcurl.so.4 could not be loaded: REASON". Components that load a library turn this
// into their own error type with the same text.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One library opened for binding its functions.
class Library {
public:
    // Opens `soname` with its symbols resolved now and kept out of the global scope.
    // Throws LoadError.
    explicit Library(const char* soname);
    // Closes the library again unless keep() was called.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Sets `slot` to the library's function `name`. Throws LoadError when it has none.
    template <class Function> void bind(Function& slot, const char* name) const {
        slot = reinterpret_cast<Function>(address(name));
    }
    // Leaves the library loaded for the rest of the process, so bound functions stay valid.
    void keep() { kept_ = true; }

private:
    void* address(const char* name) const;

    std::string soname_;
    void* handle_ = nullptr;
    bool kept_ = false;
};

}  // namespace RuntimeLibrary
