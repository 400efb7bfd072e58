/*
 * Turns the build's host and key texts into one settings object, made on the first call and shared
 * by later ones.
 */
#include "VantorCore/Updates/UpdateSettings.hpp"

#include "Platform/HexDigit.hpp"

#include <algorithm>
#include <cctype>

// Set by the build from its cache settings (empty by default).
#ifndef TAVRIN_UPDATE_HOST
#define TAVRIN_UPDATE_HOST ""
#endif
#ifndef TAVRIN_UPDATE_PAGE_HOST
#define TAVRIN_UPDATE_PAGE_HOST ""
#endif
#ifndef TAVRIN_UPDATE_KEYS
#define TAVRIN_UPDATE_KEYS ""
#endif

namespace SelfUpdate {

std::vector<std::string> keysFromHex(std::string_view list) {
    std::vector<std::string> keys;
    while (!list.empty()) {
        // Without a further comma, find gives npos and min makes the piece run to the end; the min
        // below keeps remove_prefix within the text.
        const size_t comma = std::min(list.find(','), list.size());
        const std::string_view text = list.substr(0, comma);
        list.remove_prefix(std::min(comma + 1, list.size()));
        if (text.size() != 64 || !std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; })) continue;
        std::string key;
        // The length check keeps i + 1 in range. High digit first: "a3" gives 10 * 16 + 3 = 163.
        for (size_t i = 0; i < text.size(); i += 2) key += static_cast<char>(hexDigitValue(text[i]) * 16 + hexDigitValue(text[i + 1]));
        keys.push_back(std::move(key));
    }
    return keys;
}

const Settings& Settings::builtIn() {
    static const Settings settings{TAVRIN_UPDATE_HOST, TAVRIN_UPDATE_PAGE_HOST, keysFromHex(TAVRIN_UPDATE_KEYS)};
    return settings;
}

}  // namespace SelfUpdate
