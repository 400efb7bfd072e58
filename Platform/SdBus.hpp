#pragma once
// The D-Bus client of libsystemd (sd-bus), loaded with dlopen on first use, so programs
// that never talk to a bus (the agent hook) never map the library. The declarations are
// the library's own stable C interface; only the calls this system makes are loaded.
//
// A Connection is one private connection to a bus at a given address ("unix:path=...");
// every call carries its own time limit. Failures throw SdBusError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace SdBus {

// The one error type of this layer: the library is missing, the bus cannot be reached,
// a call failed or timed out, a reply did not have the expected form.
struct SdBusError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The library's opaque objects and its error record (layout fixed by the library).
struct sd_bus;
struct sd_bus_message;
struct sd_bus_error {
    const char* name;
    const char* message;
    int need_free;
};

// The loaded functions; names as in the library without the "sd_bus_" prefix.
struct Api {
    int (*newBus)(sd_bus**);
    int (*setAddress)(sd_bus*, const char*);
    int (*setBusClient)(sd_bus*, int);
    int (*start)(sd_bus*);
    sd_bus* (*flushCloseUnref)(sd_bus*);
    int (*messageNewMethodCall)(sd_bus*, sd_bus_message**, const char*, const char*, const char*, const char*);
    int (*messageAppend)(sd_bus_message*, const char*, ...);
    int (*messageAppendArray)(sd_bus_message*, char, const void*, std::size_t);
    int (*messageOpenContainer)(sd_bus_message*, char, const char*);
    int (*messageCloseContainer)(sd_bus_message*);
    int (*messageRead)(sd_bus_message*, const char*, ...);
    int (*messageReadArray)(sd_bus_message*, char, const void**, std::size_t*);
    int (*messageEnterContainer)(sd_bus_message*, char, const char*);
    int (*messageExitContainer)(sd_bus_message*);
    int (*messageSkip)(sd_bus_message*, const char*);
    int (*messagePeekType)(sd_bus_message*, char*, const char**);
    int (*messageSensitive)(sd_bus_message*);
    sd_bus_message* (*messageUnref)(sd_bus_message*);
    int (*call)(sd_bus*, sd_bus_message*, std::uint64_t, sd_bus_error*, sd_bus_message**);
    void (*errorFree)(sd_bus_error*);
    // Watching for signals: a match calls its handler from process(), which a loop of the
    // caller's own runs whenever the connection's descriptor (getFd, getEvents) is ready
    // or its time limit (getTimeout, µs of CLOCK_MONOTONIC; UINT64_MAX for none) passed.
    using Handler = int (*)(sd_bus_message*, void*, sd_bus_error*);
    int (*matchSignal)(sd_bus*, void**, const char*, const char*, const char*, const char*, Handler, void*);
    int (*process)(sd_bus*, sd_bus_message**);
    int (*getFd)(sd_bus*);
    int (*getEvents)(sd_bus*);
    int (*getTimeout)(sd_bus*, std::uint64_t*);
    // Copies the source's next complete value (or, with `all`, the rest) into a message
    // being built, without decoding it; rewinding reads a message again from its start.
    int (*messageCopy)(sd_bus_message*, sd_bus_message*, int);
    int (*messageRewind)(sd_bus_message*, int);
    // As matchSignal, with the bus told of the match without waiting for its answer (the
    // last handler, null here, would hear it; a refused match ends the connection).
    int (*matchSignalAsync)(sd_bus*, void**, const char*, const char*, const char*, const char*, Handler, Handler,
                            void*);
};

// The functions of libsystemd.so.0, loaded once per process; null when the library or
// one of the functions cannot be had.
const Api* api();

struct MessageRelease {
    void operator()(sd_bus_message* m) const;
};
using Message = std::unique_ptr<sd_bus_message, MessageRelease>;

class Connection {
public:
    // Connects to the bus at `address` as a bus client (the connection says hello).
    // Throws SdBusError when the library is missing or the bus cannot be reached.
    explicit Connection(const std::string& address);
    // The same, or nothing when the library is missing or the bus cannot be reached: a
    // machine or a session without that bus is an ordinary case for the watchers that
    // start with the program, not an error thrown at every start.
    static std::unique_ptr<Connection> reach(const std::string& address);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Api& functions() const { return *api_; }
    // The library's own connection, for calls this layer does not wrap.
    sd_bus* handle() const { return bus_; }

    // A new method call to fill with functions().messageAppend and friends.
    Message methodCall(const char* destination, const char* path, const char* interface, const char* member);
    // Sends the call and waits up to `timeoutMicroseconds` (at least 1) for its reply;
    // an error reply or a timeout throws SdBusError with the error's name.
    Message call(const Message& request, std::uint64_t timeoutMicroseconds);

    // A property read through org.freedesktop.DBus.Properties.Get; its variant must hold
    // `type` ("s", "o" or "u").
    std::string stringProperty(const char* destination, const char* path, const char* interface,
                               const char* property, char type, std::uint64_t timeoutMicroseconds);
    std::uint32_t unsignedProperty(const char* destination, const char* path, const char* interface,
                                   const char* property, std::uint64_t timeoutMicroseconds);
    bool boolProperty(const char* destination, const char* path, const char* interface, const char* property,
                      std::uint64_t timeoutMicroseconds);

private:
    // Owns `bus`, already started.
    Connection(const Api& api, sd_bus* bus) : api_(&api), bus_(bus) {}

    const Api* api_;
    sd_bus* bus_ = nullptr;
};

// Throws SdBusError naming `what` when a library call gave a negative result.
void check(int result, const char* what);

}  // namespace SdBus
