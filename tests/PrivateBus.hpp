/*
 * Starts a dbus-daemon for a test and loads, at run time, the sd-bus functions needed to serve
 * objects on it. A test makes a PrivateBus, checks that its address is not empty, and serves
 * through the table that busServerApi returns. The table is shared by the whole process, while the
 * daemon belongs to its PrivateBus and is told to end with it.
 */
#pragma once
// A dbus-daemon of the test's own, and the server side of sd-bus (which the system
// itself never needs) for the stand-ins of system services that tests serve on it.

#include "Platform/SdBus.hpp"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/types.h>

// The signatures must match the library's own: dlsym returns a bare address, so the compiler
// cannot check the casts.
struct BusServerApi {
    using Handler = int (*)(SdBus::sd_bus_message*, void*, void*);
    int (*requestName)(SdBus::sd_bus*, const char*, std::uint64_t);
    // A fallback gets the calls for its path and for the paths below it, so one handler can serve
    // many objects and tell them apart by path and member.
    int (*addFallback)(SdBus::sd_bus*, void**, const char*, Handler, void*);
    // A positive result means there may be more to do, so a serving loop calls this again and goes
    // to wait only on 0.
    int (*process)(SdBus::sd_bus*, SdBus::sd_bus_message**);
    int (*wait)(SdBus::sd_bus*, std::uint64_t);
    const char* (*member)(SdBus::sd_bus_message*);
    const char* (*path)(SdBus::sd_bus_message*);
    // The string gives the D-Bus types of the values after it. They must agree in number and type,
    // as with printf.
    int (*reply)(SdBus::sd_bus_message*, const char*, ...);
    int (*emitSignal)(SdBus::sd_bus*, const char*, const char*, const char*, const char*, ...);
    int (*replyError)(SdBus::sd_bus_message*, const char*, const char*, ...);
    int (*newMethodReturn)(SdBus::sd_bus_message*, SdBus::sd_bus_message**);
    int (*send)(SdBus::sd_bus*, SdBus::sd_bus_message*, std::uint64_t*);
    const char* (*interface)(SdBus::sd_bus_message*);
};

inline const BusServerApi* busServerApi() {
    // Runs once, at the first call. A failed load is remembered as well, so callers must be ready
    // for null each time.
    static const BusServerApi* loaded = []() -> const BusServerApi* {
        // The handle is never closed, which keeps the function pointers valid until the process
        // ends.
        void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static BusServerApi api;
        api.requestName = reinterpret_cast<decltype(api.requestName)>(::dlsym(library, "sd_bus_request_name"));
        api.addFallback = reinterpret_cast<decltype(api.addFallback)>(::dlsym(library, "sd_bus_add_fallback"));
        api.process = reinterpret_cast<decltype(api.process)>(::dlsym(library, "sd_bus_process"));
        api.wait = reinterpret_cast<decltype(api.wait)>(::dlsym(library, "sd_bus_wait"));
        api.member = reinterpret_cast<decltype(api.member)>(::dlsym(library, "sd_bus_message_get_member"));
        api.path = reinterpret_cast<decltype(api.path)>(::dlsym(library, "sd_bus_message_get_path"));
        api.reply = reinterpret_cast<decltype(api.reply)>(::dlsym(library, "sd_bus_reply_method_return"));
        api.emitSignal = reinterpret_cast<decltype(api.emitSignal)>(::dlsym(library, "sd_bus_emit_signal"));
        api.replyError = reinterpret_cast<decltype(api.replyError)>(::dlsym(library, "sd_bus_reply_method_errorf"));
        api.newMethodReturn =
            reinterpret_cast<decltype(api.newMethodReturn)>(::dlsym(library, "sd_bus_message_new_method_return"));
        api.send = reinterpret_cast<decltype(api.send)>(::dlsym(library, "sd_bus_send"));
        api.interface = reinterpret_cast<decltype(api.interface)>(::dlsym(library, "sd_bus_message_get_interface"));
        return &api;
    }();
    return loaded;
}

// A dbus-daemon of the test's own, stopped at the end; `address` is empty when none started.
struct PrivateBus {
    std::string address;
    pid_t pid = 0;
    PrivateBus() {
        // With --fork the daemon leaves the shell that started it, so pclose does not wait for its
        // end. It is then no child of this process, and the printed pid is the only hold on it.
        // The address comes on the first line, the pid on the second.
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) address = std::string(line, std::strcspn(line, "\n"));
        if (std::fgets(line, sizeof line, out)) pid = static_cast<pid_t>(std::atoi(line));
        ::pclose(out);
    }
    ~PrivateBus() {
        // The pid stays 0 when no daemon started, and kill with 0 would signal the test's own
        // process group.
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
};
