#pragma once
// What a paired device shows for one push: its kind, title and body, and for pushes about
// a session or a terminal of the multiplexer, which one. JSON keys are the field names.

#include <optional>
#include <string>

struct PushMessage {
    std::string kind;
    std::string title;
    std::string body;
    std::optional<std::string> session;
    std::optional<std::string> quillo;  // the multiplexer terminal's address

    bool operator==(const PushMessage&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("kind", self.kind)("title", self.title)("body", self.body)("session", self.session)("quillo", self.quillo);
    }
};
