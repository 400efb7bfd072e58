#pragma once
// The Wi-Fi radios as the kernel's nl80211 family tells them over generic netlink, asked
// without privilege: the interface dump (each radio link, its type, channel frequency and
// width), the station dump of a link (the access point or peers it talks to: the signal
// and the transmit rate with its generation) and the survey dump of a link (the noise on
// its channels). A kernel without nl80211 (no Wi-Fi driver loaded) has no radios.
//
// The frequency helpers beside the reader are pure, so the readings' meaning is tested
// without a radio.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Nl80211 {

class Nl80211Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the transmit rate's own fields say about the standard it was sent with.
enum class Generation { legacy, ht, vht, he, eht };

struct Station {
    std::optional<int> signalDbm;  // NL80211_STA_INFO_SIGNAL
    std::optional<double> txMbps;  // NL80211_STA_INFO_TX_BITRATE's rate
    std::optional<Generation> generation;  // absent when the kernel gave no transmit rate
};

struct Radio {
    int index = 0;
    std::string name;
    std::uint32_t type = 0;                     // NL80211_IFTYPE_*
    std::optional<std::uint32_t> frequencyMHz;  // the channel in use; absent while on none
    std::optional<std::uint32_t> width;         // NL80211_CHAN_WIDTH_*
    std::optional<Station> station;             // the first station of the link's dump
    std::optional<int> noiseDbm;                // the survey of the channel in use
};

// Every radio link, in the kernel's order, each with its first station and the noise of
// its channel. Empty when the kernel has no nl80211 family. Throws Nl80211Error when
// the kernel cannot be asked at all (no netlink socket).
std::vector<Radio> radios();

// The IEEE channel number of a frequency in the 2.4, 5 and 6 GHz bands; absent elsewhere.
std::optional<int> channelOf(std::uint32_t frequencyMHz);
// "2.4", "5" or "6"; absent outside those bands.
std::optional<std::string> bandOf(std::uint32_t frequencyMHz);
// 20, 40, 80 or 160 MHz for an NL80211_CHAN_WIDTH_* value (80+80 counts as 160); absent
// for the narrow, 320 MHz and unknown widths.
std::optional<int> widthMHzOf(std::uint32_t width);

}  // namespace Nl80211
