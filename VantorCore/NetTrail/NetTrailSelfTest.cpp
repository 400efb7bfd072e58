/*
 * Compares expected connections with seen ones and words the differences. Each expected connection
 * is tested for presence, then address, then bytes, and the first test that fails gives its only
 * text.
 */
#include "VantorCore/NetTrail/NetTrailSelfTest.hpp"

#include <algorithm>

namespace NetTrailSelfTest {

namespace {

// Within a tenth of the bytes sent, and 200 bytes more above.
bool bytesClose(std::uint64_t expected, std::uint64_t seen) {
    // For 4000 bytes expected, 3600 to 4600 pass.
    double e = static_cast<double>(expected), s = static_cast<double>(seen);
    return 0.9 * e <= s && s <= 1.1 * e + 200;
}

}  // namespace

std::vector<std::string> failures(const std::vector<Expected>& expected, const std::vector<Seen>& seen, std::int32_t child) {
    std::vector<std::string> out;
    for (const Expected& e : expected) {
        std::vector<const Seen*> matches;
        for (const Seen& s : seen) {
            // The address is left out of the match, so that a wrong one is reported as differing
            // rather than as not seen.
            if (s.pid == child && s.proto == e.proto && s.port == e.port) matches.push_back(&s);
        }
        if (matches.empty()) {
            bool elsewhere = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.address == e.address && s.port == e.port; });
            out.push_back(e.label + (elsewhere ? ": seen under another pid" : ": not seen"));
        } else if (std::none_of(matches.begin(), matches.end(), [&](const Seen* s) { return s->address == e.address; })) {
            out.push_back(e.label + ": address differs");
        } else if (e.tx != 0 && std::none_of(matches.begin(), matches.end(), [&](const Seen* s) { return bytesClose(e.tx, s->tx); })) {
            out.push_back(e.label + ": bytes differ");
        }
    }
    return out;
}

}  // namespace NetTrailSelfTest
