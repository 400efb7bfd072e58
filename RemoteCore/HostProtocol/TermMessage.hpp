#pragma once
// The session host's control message and its session description, with the one JSON
// form every peer of the host and every paired device reads and writes them in.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Term {

struct TermSessionInfo {
    std::string id;
    std::string title;
    std::optional<std::string> cwd;
    std::int32_t pid = 0;
    Date created{};
    std::int64_t cols = 0;
    std::int64_t rows = 0;
    std::int64_t clients = 0;
    // The program in the terminal's foreground; absent while the shell itself is there.
    std::optional<std::string> foreground;
    std::optional<std::string> keep;
    std::optional<std::string> lastCommand;

    bool operator==(const TermSessionInfo&) const = default;

    // The multiplexer terminal's address a session titled "quillo ADDRESS" shows.
    std::optional<std::string> quilloAddress() const { return Quillo::addressInSessionTitle(title); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("cwd", self.cwd)("pid", self.pid)("created", self.created)(
            "cols", self.cols)("rows", self.rows)("clients", self.clients)("foreground", self.foreground)(
            "keep", self.keep)("lastCommand", self.lastCommand);
    }
};

struct TermMessage {
    std::string op;
    std::optional<std::string> session;
    std::optional<std::int64_t> cols;
    std::optional<std::int64_t> rows;
    std::optional<std::string> cwd;
    std::optional<std::string> command;
    std::optional<std::string> title;
    std::optional<std::string> client;
    std::optional<std::int64_t> version;
    std::optional<std::vector<TermSessionInfo>> sessions;
    std::optional<std::int32_t> exitCode;
    std::optional<std::string> error;
    std::optional<std::string> data;
    std::optional<bool> keep;
    // With "attached": the bytes of the screen's replay that follow it.
    std::optional<std::int64_t> replay;
    // With "welcome": the TCP port remote access listens on, while it listens.
    std::optional<std::int64_t> listenPort;

    bool operator==(const TermMessage&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("op", self.op)("session", self.session)("cols", self.cols)("rows", self.rows)("cwd", self.cwd)(
            "command", self.command)("title", self.title)("client", self.client)("version", self.version)(
            "sessions", self.sessions)("exitCode", self.exitCode)("error", self.error)("data", self.data)(
            "keep", self.keep)("replay", self.replay)("listenPort", self.listenPort);
    }
};

// A message with its op and, when given, the session it is about.
inline TermMessage controlMessage(std::string op, std::optional<std::string> session = std::nullopt) {
    TermMessage m;
    m.op = std::move(op);
    m.session = std::move(session);
    return m;
}

// The shared wire coders: compact JSON, dates as ISO-8601 UTC text with whole seconds
// (a fraction does not read), absent optionals left out, unknown keys ignored. They hold
// no state, so any thread may use them at any time.
struct WireEncoder {
    // The JSON text of `value`; absent when it cannot be written.
    template <class T> std::optional<std::string> encode(const T& value) const {
        return Json::toJson(value, Json::Form::wire);
    }
};
struct WireDecoder {
    // Throws Json::JsonError when the text is not a `T`.
    template <class T> T decode(std::string_view text) const { return Json::fromJsonOrThrow<T>(text, Json::Form::wire); }
};
inline constexpr WireEncoder wireEncoder{};
inline constexpr WireDecoder wireDecoder{};

}  // namespace Term
