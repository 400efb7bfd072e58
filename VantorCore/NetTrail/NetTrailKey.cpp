/*
 * Fetches the trail key, supplies random bytes when a new one has to be made, and turns a Secret
 * Service error into a refusal text the caller can read from the outcome.
 */
#include "VantorCore/NetTrail/NetTrailKey.hpp"

#include "Platform/Random.hpp"
#include "Platform/SecretService.hpp"

namespace NetTrailKey {

Outcome readOrMake(const std::string& busAddress, double seconds) {
    const SecretService::Item item{
        {{"service", "com.plorva.TavrinVantor.nettrail"}, {"account", "known-owners"}},
        "Tavrin Kelvane network trail",
    };
    try {
        std::string key = SecretService::readOrMake(
            busAddress, item,
            [] {
                std::string made(size, '\0');
                Random::fill(made.data(), made.size());
                return made;
            },
            seconds);
        // A key made above has 32 bytes, so this concerns an item stored earlier.
        if (key.size() != size) return {std::nullopt, "the keyring's trail key has the wrong length"};
        return {std::move(key), {}};
    } catch (const SecretService::SecretServiceError& e) {
        return {std::nullopt, e.what()};
    }
}

}  // namespace NetTrailKey
