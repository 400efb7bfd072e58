#include "Platform/SdBus.hpp"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace SdBus {

namespace {

template <class F> bool load(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(::dlsym(library, name));
    return slot != nullptr;
}

const Api* loadApi() {
    void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Api loaded;
    bool ok = load(library, "sd_bus_new", loaded.newBus) && load(library, "sd_bus_set_address", loaded.setAddress) &&
              load(library, "sd_bus_set_bus_client", loaded.setBusClient) && load(library, "sd_bus_start", loaded.start) &&
              load(library, "sd_bus_flush_close_unref", loaded.flushCloseUnref) &&
              load(library, "sd_bus_message_new_method_call", loaded.messageNewMethodCall) &&
              load(library, "sd_bus_message_append", loaded.messageAppend) &&
              load(library, "sd_bus_message_append_array", loaded.messageAppendArray) &&
              load(library, "sd_bus_message_open_container", loaded.messageOpenContainer) &&
              load(library, "sd_bus_message_close_container", loaded.messageCloseContainer) &&
              load(library, "sd_bus_message_read", loaded.messageRead) &&
              load(library, "sd_bus_message_read_array", loaded.messageReadArray) &&
              load(library, "sd_bus_message_enter_container", loaded.messageEnterContainer) &&
              load(library, "sd_bus_message_exit_container", loaded.messageExitContainer) &&
              load(library, "sd_bus_message_skip", loaded.messageSkip) &&
              load(library, "sd_bus_message_peek_type", loaded.messagePeekType) &&
              load(library, "sd_bus_message_sensitive", loaded.messageSensitive) &&
              load(library, "sd_bus_message_unref", loaded.messageUnref) && load(library, "sd_bus_call", loaded.call) &&
              load(library, "sd_bus_error_free", loaded.errorFree) &&
              load(library, "sd_bus_match_signal", loaded.matchSignal) && load(library, "sd_bus_process", loaded.process) &&
              load(library, "sd_bus_get_fd", loaded.getFd) && load(library, "sd_bus_get_events", loaded.getEvents) &&
              load(library, "sd_bus_get_timeout", loaded.getTimeout) &&
              load(library, "sd_bus_message_copy", loaded.messageCopy) &&
              load(library, "sd_bus_message_rewind", loaded.messageRewind) &&
              load(library, "sd_bus_match_signal_async", loaded.matchSignalAsync);
    if (!ok) {
        ::dlclose(library);
        return nullptr;
    }
    return &loaded;  // the library stays loaded for the life of the process
}

const Api& required() {
    const Api* functions = api();
    if (!functions) throw SdBusError("libsystemd (sd-bus) cannot be loaded");
    return *functions;
}

}  // namespace

const Api* api() {
    static std::once_flag once;
    static const Api* loaded = nullptr;
    std::call_once(once, [] { loaded = loadApi(); });
    return loaded;
}

void check(int result, const char* what) {
    if (result < 0) throw SdBusError(std::string(what) + ": " + std::strerror(-result));
}

void MessageRelease::operator()(sd_bus_message* m) const {
    if (const Api* functions = api()) functions->messageUnref(m);
}

namespace {

// Connects `bus` to `address` as a bus client: 0, or the negative result of the step
// that failed with the step's name in `step`.
int startClient(const Api& api, sd_bus* bus, const std::string& address, const char*& step) {
    int result = api.setAddress(bus, address.c_str());
    step = "bus address";
    if (result >= 0) {
        result = api.setBusClient(bus, 1);
        step = "bus client";
    }
    if (result >= 0) {
        result = api.start(bus);
        step = "connecting to the bus";
    }
    return result < 0 ? result : 0;
}

}  // namespace

Connection::Connection(const std::string& address) : api_(&required()) {
    check(api_->newBus(&bus_), "sd_bus_new");
    const char* step = nullptr;
    if (const int result = startClient(*api_, bus_, address, step); result < 0) {
        api_->flushCloseUnref(bus_);
        check(result, step);
    }
}

std::unique_ptr<Connection> Connection::reach(const std::string& address) {
    const Api* functions = api();
    if (!functions) return nullptr;
    sd_bus* bus = nullptr;
    if (functions->newBus(&bus) < 0) return nullptr;
    const char* step = nullptr;
    if (startClient(*functions, bus, address, step) < 0) {
        functions->flushCloseUnref(bus);
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(*functions, bus));
}

Connection::~Connection() { api_->flushCloseUnref(bus_); }

Message Connection::methodCall(const char* destination, const char* path, const char* interface, const char* member) {
    sd_bus_message* m = nullptr;
    check(api_->messageNewMethodCall(bus_, &m, destination, path, interface, member), "method call");
    return Message(m);
}

Message Connection::call(const Message& request, std::uint64_t timeoutMicroseconds) {
    sd_bus_error error{nullptr, nullptr, 0};
    sd_bus_message* reply = nullptr;
    int r = api_->call(bus_, request.get(), timeoutMicroseconds == 0 ? 1 : timeoutMicroseconds, &error, &reply);
    if (r < 0) {
        std::string what = error.name ? error.name : std::strerror(-r);
        if (error.message) what += std::string(": ") + error.message;
        api_->errorFree(&error);
        throw SdBusError(what);
    }
    api_->errorFree(&error);
    return Message(reply);
}

namespace {

Message getProperty(Connection& c, const char* destination, const char* path, const char* interface,
                    const char* property, const char* type, std::uint64_t timeout) {
    Message request = c.methodCall(destination, path, "org.freedesktop.DBus.Properties", "Get");
    check(c.functions().messageAppend(request.get(), "ss", interface, property), "property request");
    Message reply = c.call(request, timeout);
    if (c.functions().messageEnterContainer(reply.get(), 'v', type) <= 0) {
        throw SdBusError(std::string("property ") + property + " is not of type " + type);
    }
    return reply;
}

}  // namespace

std::string Connection::stringProperty(const char* destination, const char* path, const char* interface,
                                       const char* property, char type, std::uint64_t timeoutMicroseconds) {
    const char signature[2] = {type, 0};
    Message reply = getProperty(*this, destination, path, interface, property, signature, timeoutMicroseconds);
    const char* value = nullptr;
    check(api_->messageRead(reply.get(), signature, &value), "property value");
    return value ? value : "";
}

std::uint32_t Connection::unsignedProperty(const char* destination, const char* path, const char* interface,
                                           const char* property, std::uint64_t timeoutMicroseconds) {
    Message reply = getProperty(*this, destination, path, interface, property, "u", timeoutMicroseconds);
    std::uint32_t value = 0;
    check(api_->messageRead(reply.get(), "u", &value), "property value");
    return value;
}

bool Connection::boolProperty(const char* destination, const char* path, const char* interface, const char* property,
                              std::uint64_t timeoutMicroseconds) {
    Message reply = getProperty(*this, destination, path, interface, property, "b", timeoutMicroseconds);
    int value = 0;
    check(api_->messageRead(reply.get(), "b", &value), "property value");
    return value != 0;
}

}  // namespace SdBus
