#pragma once
// The network owners AI sessions on this machine have reached, those the owner declared
// expected, and the learning period the trail starts with. Stored signed (HMAC-SHA256
// under the collector's key) in known-owners.json and its copy, so a table edited behind
// the collector's back is noticed.

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KnownOwners {
    struct Owner {
        Date first;         // when an AI session first reached it
        std::string agent;  // that session's agent

        friend bool operator==(const Owner&, const Owner&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("first", self.first)("agent", self.agent);
        }
    };

    static constexpr double learningPeriod = 86400;

    std::map<std::string, Owner> owners;
    std::vector<std::string> expected;  // in the order added, no duplicates
    Date learningSince;
    std::optional<std::string> signature;  // Base64 of the HMAC-SHA256
    std::optional<double> learningSeconds;  // absent: learningPeriod

    static KnownOwners started(Date learningSince, std::optional<double> learningSeconds = std::nullopt) {
        KnownOwners k;
        k.learningSince = learningSince;
        k.learningSeconds = learningSeconds;
        return k;
    }

    Date learningEnds() const;
    bool learning(Date at) const { return at < learningEnds(); }
    bool knows(const std::string& owner) const;

    // `key` is the collector's 32-byte key. Throws Crypto::CryptoError when OpenSSL fails.
    void sign(std::string_view key);
    bool valid(std::string_view key) const;

    // Every owner any stored entry names, with the earliest entry's time and agent.
    static KnownOwners rebuilt(const std::vector<NetTrailDay>& days, std::vector<std::string> expected,
                               Date learningSince);

    friend bool operator==(const KnownOwners&, const KnownOwners&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("owners", self.owners)("expected", self.expected)("learningSince", self.learningSince)(
            "signature", self.signature)("learningSeconds", self.learningSeconds);
    }
};
