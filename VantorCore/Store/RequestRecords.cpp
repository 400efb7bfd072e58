/*
 * Fills a new scan request by position, so the values must stay in the order of the struct's
 * members.
 */
#include "VantorCore/Store/RequestRecords.hpp"

#include "Platform/Random.hpp"

namespace VantorStore {

ScanRequest ScanRequest::make(std::optional<std::string> volumePath, std::optional<std::string> path) {
    return ScanRequest{Random::uuid(), Clock::now(), std::move(volumePath), std::move(path)};
}

}  // namespace VantorStore
