#include "Platform/RuntimeLibrary.hpp"

#include <dlfcn.h>

namespace RuntimeLibrary {

Library::Library(const char* soname) : soname_(soname) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        throw LoadError(soname_ + " could not be loaded: " + (reason ? reason : "not found"));
    }
}

Library::~Library() {
    if (!kept_) ::dlclose(handle_);
}

void* Library::address(const char* name) const {
    // Functions never sit at address zero: a null answer means the library has none.
    void* found = ::dlsym(handle_, name);
    if (!found) throw LoadError(soname_ + " could not be loaded: it has no " + name);
    return found;
}

}  // namespace RuntimeLibrary
