#pragma once
// The fans to show, steady across readings: a fan missing from one or two readings in a
// row keeps its last values; on the third it is dropped. A fan that comes back is fresh.

#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <map>
#include <vector>

class FanRoster {
public:
    // Takes one reading; the fans to show, by index.
    std::vector<FanInfo> merge(const std::vector<FanInfo>& reading);

private:
    std::map<int, FanInfo> known_;
    std::map<int, int> missing_;
};
