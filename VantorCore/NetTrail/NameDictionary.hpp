#pragma once
// The learned name dictionary, nettrail/names.json: resolver hashes to host names, the
// addresses each name resolved to, and the hashes of a few canary names that tell when
// the resolver's salt changed. Also the reader of the public name list it is learned from.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/ResolverLog.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NameDictionary {
    Date learned;
    std::map<std::string, std::string> names;                    // hash → host name
    std::map<std::string, std::vector<std::string>> addresses;   // host name → address texts
    std::map<std::string, std::string> canaries;                 // canary name → hash
    std::string macBuild;

    friend bool operator==(const NameDictionary&, const NameDictionary&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("learned", self.learned)("names", self.names)("addresses", self.addresses)("canaries", self.canaries)(
            "macBuild", self.macBuild);
    }

    struct List {
        std::vector<std::string> names;
        std::vector<std::string> canaries;
        friend bool operator==(const List&, const List&) = default;
    };
    // The public name list: one entry a line, "#" comments, a "# canaries" comment opens
    // the canary section until the next comment; entries in lower case, each once.
    static List parseList(std::string_view text);

    // One lookup the learner made, timed just before and just after it.
    struct Asked {
        std::string name;
        Date start;
        Date end;
        std::vector<std::string> addresses;
    };
    // A dictionary from the learner's own lookups and the resolver records captured
    // meanwhile: a name is learned when exactly one hash of `pid` falls in its window.
    static NameDictionary learn(const std::vector<Asked>& asked, const std::vector<ResolverLog::Ask>& lines,
                                std::int32_t pid, const std::vector<std::string>& canaryNames,
                                const std::string& macBuild, Date at);

    // Whether the canaries a fresh run found (`now`: name → hash) still carry the stored
    // hashes; nothing when no canary is in both.
    std::optional<bool> saltUnchanged(const std::map<std::string, std::string>& now) const;
};
