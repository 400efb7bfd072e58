#pragma once
// What only the session host follows, handed to the answers of paired devices' requests:
// the multiplexer's terminals, the live AI sessions and the quota rows. Each part left
// empty does not run here (another command of the tool builds the same pages).

#include "LinkCore/LinkQuota.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Live/LiveProgressItem.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace RemoteServices {

struct HostParts {
    // The multiplexer's terminals as last published; empty: no multiplexer source.
    std::function<std::vector<QuilloTerminal>()> quilloTerminals;
    // The live AI sessions merged with those terminals; empty: no live-session reader.
    std::function<std::vector<LiveProgressItem>(const std::vector<QuilloTerminal>&)> liveItems;
    // Where the multiplexer's client is and how it runs.
    QuilloSource::Client client;
    // The quota rows of the pages; none: the pages carry no quota.
    std::shared_ptr<const LinkQuota> quota;

    // The live AI sessions, empty without a reader.
    std::vector<LiveProgressItem> sessions() const;
};

}  // namespace RemoteServices
