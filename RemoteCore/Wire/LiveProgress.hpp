#pragma once
// Live progress of the AI work on one machine as a paired phone shows it, and the token box a phone hands its
// live-activity token in.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"
#include "VantorCore/Live/LiveProgressItem.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The figures shown beside the lines.
struct LiveProgressExtra {
    std::optional<std::string> quotaName;
    std::optional<std::int64_t> quotaLeft;
    std::optional<std::int64_t> queue;

    friend bool operator==(const LiveProgressExtra& a, const LiveProgressExtra& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("quotaName", self.quotaName)("quotaLeft", self.quotaLeft)("queue", self.queue);
    }
};

// The compact picture of the AI work on one machine.
struct LiveProgress {
    std::string mac;
    std::vector<LiveProgressItem> items;  // in the producer's order
    std::optional<LiveProgressExtra> extra;
    using State = LiveProgressState;
    using Item = LiveProgressItem;
    using Extra = LiveProgressExtra;

    friend bool operator==(const LiveProgress& a, const LiveProgress& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("mac", self.mac)("items", self.items)("extra", self.extra);
    }
};

// A live-activity push token and the push environment it belongs to.
struct LiveTokenBox {
    std::string token;
    std::string environment;

    friend bool operator==(const LiveTokenBox& a, const LiveTokenBox& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("token", self.token)("environment", self.environment);
    }
};
