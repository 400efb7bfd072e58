#include "VantorCore/NetGuard/NetGuardUsage.hpp"

void NetGuardUsage::add(std::uint64_t counter, bool inUse, const std::string& monthKey) {
    if (monthKey != month) {
        month = monthKey;
        monthBytes = 0;
        warned = false;
    }
    if (last) {
        // A reading below the last one is a 32-bit counter that wrapped.
        std::uint64_t raised = counter < *last ? counter + (std::uint64_t{1} << 32) : counter;
        std::uint64_t difference = raised - *last;
        if (difference <= largestStep) {
            monthBytes += difference;
            if (inUse) episodeBytes += difference;
        }
    }
    last = counter;
}
