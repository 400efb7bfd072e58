/*
 * Finds or makes one secret over D-Bus within a shared time budget. readOrMake builds a Session,
 * whose constructor opens a session with the service; search then gives unlocked and locked item
 * paths, and the result is either secretOf on the first unlocked one or a new secret stored by
 * create. Each request is built with the sd-bus functions and goes out through send, which takes
 * its time limit from the Deadline. Replies must be read in the order of their D-Bus signature,
 * since each read moves the message's cursor.
 */
#include "Platform/SecretService.hpp"

#include "Platform/SdBus.hpp"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace SecretService {

namespace {

using SdBus::check;
using SdBus::Message;

constexpr const char* service = "org.freedesktop.secrets";
constexpr const char* servicePath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
// The path the service gives in place of a prompt object when the call was finished without one.
constexpr const char* noPrompt = "/";

// One end time for all calls of a Session, on the monotonic clock, so setting the wall clock does
// not move it. With 5 seconds, a call sent after 2 have passed gets at most 3,000,000
// microseconds.
class Deadline {
public:
    explicit Deadline(double seconds)
        : end_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(seconds))) {}
    // What is left for the next call, in microseconds; throws once nothing is left.
    std::uint64_t left() const {
        auto rest = std::chrono::duration_cast<std::chrono::microseconds>(end_ - std::chrono::steady_clock::now());
        // A rest under one microsecond is cut to 0 and throws as well, so the result is at least
        // 1, as Connection::call requires.
        if (rest.count() <= 0) throw SecretServiceError("the secret service did not answer in time");
        return static_cast<std::uint64_t>(rest.count());
    }

private:
    std::chrono::steady_clock::time_point end_;
};

class Session {
public:
    Session(const std::string& address, double seconds) : bus_(address), deadline_(seconds) {
        Message request = call(servicePath, serviceInterface, "OpenSession");
        // The variant in "sv" takes two arguments: the type of its content, then the value.
        check(f().messageAppend(request.get(), "sv", "plain", "s", ""), "OpenSession");
        Message reply = send(request);
        // The reply is a variant followed by the session's path; the variant has to be skipped
        // before the path can be read.
        check(f().messageSkip(reply.get(), "v"), "OpenSession reply");
        path_ = readPath(reply);
    }

    // Unlocked and locked items with these attributes.
    std::pair<std::vector<std::string>, std::vector<std::string>> search(const Item& item) {
        Message request = call(servicePath, serviceInterface, "SearchItems");
        appendAttributes(request, item.attributes);
        Message reply = send(request);
        // Both reads take the next array from the same reply, where the unlocked items come first.
        // Swapping them would present locked items as readable.
        std::vector<std::string> unlocked = readPaths(reply);
        std::vector<std::string> locked = readPaths(reply);
        return {unlocked, locked};
    }

    // The reply is a dictionary from item path to a struct of session, parameters, value and
    // content type. The method steps into the array, its first entry and the struct, then passes
    // over what stands before the value.
    std::string secretOf(const std::string& itemPath) {
        Message request = call(servicePath, serviceInterface, "GetSecrets");
        // An array is appended as its element count, here 1, followed by the elements.
        check(f().messageAppend(request.get(), "ao", 1, itemPath.c_str()), "GetSecrets");
        check(f().messageAppend(request.get(), "o", path_.c_str()), "GetSecrets");
        Message reply = send(request);
        // Has the library erase the message's memory when it is freed.
        check(f().messageSensitive(reply.get()), "sensitive reply");
        // Entering gives 0 when nothing is there, which check would let pass. An empty dictionary
        // opens as an array but has no entry, so it ends here.
        if (f().messageEnterContainer(reply.get(), 'a', "{o(oayays)}") <= 0 ||
            f().messageEnterContainer(reply.get(), 'e', "o(oayays)") <= 0)
            throw SecretServiceError("the secret service gave no secret for the item");
        const char* item = nullptr;
        // The key is not used, but it must be read to reach the struct behind it.
        check(f().messageRead(reply.get(), "o", &item), "GetSecrets reply");
        if (f().messageEnterContainer(reply.get(), 'r', "oayays") <= 0)
            throw SecretServiceError("the secret service's answer has an unexpected form");
        check(f().messageSkip(reply.get(), "oay"), "GetSecrets reply");
        const void* bytes = nullptr;
        std::size_t size = 0;
        check(f().messageReadArray(reply.get(), 'y', &bytes, &size), "GetSecrets reply");
        // The bytes belong to the reply, so they are copied before it is released; the explicit
        // size keeps zero bytes within the secret.
        return std::string(static_cast<const char*>(bytes), size);
    }

    // Fills CreateItem in the order of its signature: the properties a{sv}, the secret (oayays),
    // then the replace flag. Each container has to be closed before its parent, and a failing
    // check leaves the half-built request to its Message owner.
    void create(const Item& item, const std::string& secret) {
        Message alias = call(servicePath, serviceInterface, "ReadAlias");
        check(f().messageAppend(alias.get(), "s", "default"), "ReadAlias");
        Message aliasReply = send(alias);
        std::string collection = readPath(aliasReply);
        // ReadAlias answers "/" when no collection has the alias.
        if (collection == "/") throw SecretServiceError("the secret service has no default collection");
        if (locked(collection)) throw SecretServiceError("the secret service's default collection is locked");

        Message request = call(collection.c_str(), "org.freedesktop.Secret.Collection", "CreateItem");
        // Marked before the secret goes in, so the message is erased on release even when a later
        // append throws.
        check(f().messageSensitive(request.get()), "sensitive request");
        check(f().messageOpenContainer(request.get(), 'a', "{sv}"), "CreateItem");
        check(f().messageAppend(request.get(), "{sv}", "org.freedesktop.Secret.Item.Label", "s", item.label.c_str()),
              "CreateItem");
        // The label fitted into one append, but this value is a dictionary of varying size, so its
        // entry and variant are opened by hand.
        check(f().messageOpenContainer(request.get(), 'e', "sv"), "CreateItem");
        check(f().messageAppend(request.get(), "s", "org.freedesktop.Secret.Item.Attributes"), "CreateItem");
        check(f().messageOpenContainer(request.get(), 'v', "a{ss}"), "CreateItem");
        appendAttributes(request, item.attributes);
        // These three close the variant, the entry and the property array, from the inside out.
        check(f().messageCloseContainer(request.get()), "CreateItem");
        check(f().messageCloseContainer(request.get()), "CreateItem");
        check(f().messageCloseContainer(request.get()), "CreateItem");
        check(f().messageOpenContainer(request.get(), 'r', "oayays"), "CreateItem");
        check(f().messageAppend(request.get(), "o", path_.c_str()), "CreateItem");
        check(f().messageAppendArray(request.get(), 'y', "", 0), "CreateItem");
        check(f().messageAppendArray(request.get(), 'y', secret.data(), secret.size()), "CreateItem");
        check(f().messageAppend(request.get(), "s", "application/octet-stream"), "CreateItem");
        check(f().messageCloseContainer(request.get()), "CreateItem");
        // The replace flag is false: the service is not to overwrite an item with the same
        // attributes. sd-bus takes a "b" as an int.
        check(f().messageAppend(request.get(), "b", 0), "CreateItem");
        Message reply = send(request);
        // The reply holds the item's path and then the prompt's; the first read only moves on to
        // the second.
        readPath(reply);
        if (readPath(reply) != noPrompt) throw SecretServiceError("the secret service asked for a prompt");
    }

private:
    const SdBus::Api& f() const { return bus_.functions(); }

    Message call(const char* path, const char* interface, const char* member) {
        return bus_.methodCall(service, path, interface, member);
    }

    // Turns a bus failure into SecretServiceError. The timeout thrown by left() already has that
    // type and passes through unchanged.
    Message send(const Message& request) {
        try {
            return bus_.call(request, deadline_.left());
        } catch (const SdBus::SdBusError& e) {
            throw SecretServiceError(std::string("the secret service refused: ") + e.what());
        }
    }

    bool locked(const std::string& collection) {
        Message request = bus_.methodCall(service, collection.c_str(), "org.freedesktop.DBus.Properties", "Get");
        check(f().messageAppend(request.get(), "ss", "org.freedesktop.Secret.Collection", "Locked"), "Locked");
        Message reply = send(request);
        // An int, because sd-bus writes a "b" as a whole int; a bool would be too small for it.
        int value = 1;
        if (f().messageEnterContainer(reply.get(), 'v', "b") <= 0 || f().messageRead(reply.get(), "b", &value) <= 0)
            throw SecretServiceError("the collection's Locked property has an unexpected form");
        return value != 0;
    }

    void appendAttributes(const Message& request, const std::map<std::string, std::string>& attributes) {
        check(f().messageOpenContainer(request.get(), 'a', "{ss}"), "attributes");
        for (const auto& [name, value] : attributes)
            check(f().messageAppend(request.get(), "{ss}", name.c_str(), value.c_str()), "attributes");
        check(f().messageCloseContainer(request.get()), "attributes");
    }

    // Returns a copy, since the text read belongs to the reply and goes with it.
    std::string readPath(const Message& reply) {
        const char* path = nullptr;
        if (f().messageRead(reply.get(), "o", &path) <= 0 || !path)
            throw SecretServiceError("the secret service's answer has an unexpected form");
        return path;
    }

    std::vector<std::string> readPaths(const Message& reply) {
        std::vector<std::string> paths;
        check(f().messageEnterContainer(reply.get(), 'a', "o"), "object paths");
        // The read gives 0 at the end of the array. Leaving the container afterwards puts the
        // cursor on the next array, which search relies on.
        for (const char* path = nullptr; f().messageRead(reply.get(), "o", &path) > 0;) paths.emplace_back(path);
        check(f().messageExitContainer(reply.get()), "object paths");
        return paths;
    }

    SdBus::Connection bus_;
    Deadline deadline_;
    // The session's path from OpenSession, sent along whenever a secret is fetched or stored.
    std::string path_;
};

}  // namespace

std::string readOrMake(const std::string& busAddress, const Item& item, const std::function<std::string()>& make,
                       double seconds) {
    if (busAddress.empty()) throw SecretServiceError("no session bus");
    try {
        Session session(busAddress, seconds);
        auto [unlocked, locked] = session.search(item);
        // An unlocked match wins even if locked ones exist. With only locked matches it throws
        // instead of making a second secret under the same attributes.
        if (!unlocked.empty()) return session.secretOf(unlocked.front());
        if (!locked.empty()) throw SecretServiceError("the secret service's item is locked");
        std::string secret = make();
        // The secret is returned only once the service has accepted it, so a failed create gives
        // the caller none.
        session.create(item, secret);
        return secret;
    } catch (const SdBus::SdBusError& e) {
        // Calls that fail were already translated by send; this takes what comes from connecting
        // and from check.
        throw SecretServiceError(std::string("the secret service cannot be reached: ") + e.what());
    }
}

std::string sessionBusAddress() {
    // A variable set to empty text counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    // With XDG_RUNTIME_DIR=/run/user/1000 this looks at /run/user/1000/bus; anything but a socket
    // gives the empty address, which readOrMake refuses.
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    return "unix:path=" + socket;
}

}  // namespace SecretService
