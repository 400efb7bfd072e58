#pragma once
// A proposal to quit some of the owner's apps, made by an agent or by the application,
// and answered by the owner.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct QuitSuggestion {
    struct Item {
        std::string name;
        std::string bundlePath;  // the install root; identifies the item in remote answers
        std::optional<std::string> bundleID;
        std::int32_t mainPid = 0;
        double cpuPercent = 0;
        std::uint64_t memoryBytes = 0;

        friend bool operator==(const Item&, const Item&) = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("bundlePath", self.bundlePath)("bundleID", self.bundleID)("mainPid", self.mainPid)(
                "cpuPercent", self.cpuPercent)("memoryBytes", self.memoryBytes);
        }
    };

    std::string id;      // upper-case UUID; also the request's file name
    Date created;
    std::string source;  // "ai" from an agent, "vantor" from the application
    std::string reason;
    std::vector<Item> items;
    std::string status;  // "pending", then "answered" or "expired"
    std::vector<std::string> quit;  // names of the items the owner quit
    std::vector<std::string> kept;  // names of the items the owner kept
    std::optional<Date> answeredAt;

    // A new pending suggestion: fresh id, created now, nothing answered yet.
    static QuitSuggestion make(std::string source, std::string reason, std::vector<Item> items);

    // Whether the owner quit, or kept, the item of that name.
    bool quits(const std::string& name) const;
    bool keeps(const std::string& name) const;

    friend bool operator==(const QuitSuggestion&, const QuitSuggestion&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("created", self.created)("source", self.source)("reason", self.reason)("items", self.items)(
            "status", self.status)("quit", self.quit)("kept", self.kept)("answeredAt", self.answeredAt);
    }
};
