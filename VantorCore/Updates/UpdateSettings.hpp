#pragma once
// The settings of the maker's own update feed, fixed when the program is built: the
// update host, the host of the product's web page and the public keys that may sign
// releases. Empty settings mean the product's own feed is not asked.

#include <string>
#include <string_view>
#include <vector>

namespace SelfUpdate {

struct Settings {
    std::string updateHost;         // releases and feeds live on this host only
    std::string pageHost;           // the product's web page
    std::vector<std::string> keys;  // raw 32-byte Ed25519 public keys; any one may sign

    // The settings this program was built with.
    static const Settings& builtIn();
};

// Raw keys from comma-separated hexadecimal texts; a text that is not 64 hexadecimal
// digits is dropped.
std::vector<std::string> keysFromHex(std::string_view list);

}  // namespace SelfUpdate
