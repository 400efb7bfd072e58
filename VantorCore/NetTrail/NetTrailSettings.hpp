#pragma once
// The owner's network-trail settings, nettrail/settings.json: whether the trail is on,
// whether new-owner alerts also show as notices here, and when it was first switched on.
// The application writes it; the collector and the tool read it.

#include "Platform/Clock.hpp"

#include <filesystem>
#include <optional>

struct NetTrailSettings {
    bool enabled = false;
    bool notifyMac = true;
    std::optional<Date> enabledAt;

    static std::filesystem::path url();
    // The stored record; the default one when the file is missing, unreadable, does not
    // decode or lacks `enabled` or `notifyMac`.
    static NetTrailSettings load();
    // Written atomically; a failed write leaves the previous file.
    void save() const;

    friend bool operator==(const NetTrailSettings&, const NetTrailSettings&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("enabled", self.enabled)("notifyMac", self.notifyMac)("enabledAt", self.enabledAt);
    }
};
