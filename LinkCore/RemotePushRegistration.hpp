#pragma once
// A paired device's push registration, as far as the pushes sent here read it: the
// language the device shows texts in and whether it wants pushes about the AI queue and
// about the multiplexer's terminals.

#include <optional>
#include <string>

struct RemotePushRegistration {
    std::string language;       // "en", "ru" or "he"; anything else reads as English
    std::optional<bool> queue;  // absent counts as yes
    std::optional<bool> quillo = std::nullopt;  // absent counts as yes

    bool operator==(const RemotePushRegistration&) const = default;
};
