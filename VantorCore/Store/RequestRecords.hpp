#pragma once
// The store's own request records: an agent's folder-scan request and an answer given
// on the paired phone about one item of a quit suggestion.

#include "Platform/Clock.hpp"

#include <optional>
#include <string>

namespace VantorStore {

struct ScanRequest {
    std::string id;  // upper-case UUID; also the request's file name
    Date created;
    std::optional<std::string> volumePath;
    std::optional<std::string> path;

    // A new request with a fresh id, filed now.
    static ScanRequest make(std::optional<std::string> volumePath = std::nullopt,
                            std::optional<std::string> path = std::nullopt);

    friend bool operator==(const ScanRequest&, const ScanRequest&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("created", self.created)("volumePath", self.volumePath)("path", self.path);
    }
};

struct RemoteAnswer {
    std::string id;          // the quit suggestion's id
    std::string bundlePath;  // the item answered
    bool quit = false;       // true: quit the app; false: keep it
    Date at;

    friend bool operator==(const RemoteAnswer&, const RemoteAnswer&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("bundlePath", self.bundlePath)("quit", self.quit)("at", self.at);
    }
};

}  // namespace VantorStore
