// The Wi-Fi link's reading: what nl80211 says of the radio, and the standard its
// transmit rate names.

#include "VantorCore/Readings/Network.hpp"

namespace Network {

namespace {

// The radio the reading is about: the first talking to a station, else the first on a
// channel, else the first.
const Nl80211::Radio* chosen(const std::vector<Nl80211::Radio>& radios) {
    // Three passes, because a later radio with a station must win over an earlier one that only
    // has a frequency. The pointer returned points into the caller's vector and lasts only as long
    // as that does.
    for (const Nl80211::Radio& radio : radios)
        if (radio.station) return &radio;
    for (const Nl80211::Radio& radio : radios)
        if (radio.frequencyMHz) return &radio;
    return radios.empty() ? nullptr : &radios.front();
}

}  // namespace

std::optional<WiFiReading> wifiReading(const Sources& sources) {
    std::vector<Nl80211::Radio> radios;
    if (sources.radios) {
        try {
            radios = sources.radios();
        } catch (const Nl80211::Nl80211Error&) {
            // The readings report no errors: without nl80211 the signal alone is read.
        }
    }
    const std::vector<NetLinks::WirelessSignal> signals = NetLinks::wirelessSignals(sources.procRoot);
    // An empty list, whether from no source, a caught error or no radios, gives null here and
    // leads to the signal-only reading below.
    if (const Nl80211::Radio* radio = chosen(radios)) {
        WiFiReading reading = wifiReadingOf(*radio);
        // Fills the level only where the station gave none, and only from the interface of the
        // same name, so another adapter's signal is never shown for this radio.
        for (const NetLinks::WirelessSignal& signal : signals)
            if (!reading.details.rssi && signal.name == reading.name) reading.details.rssi = signal.levelDbm;
        return reading;
    }
    // Without a radio the first signal supplies just the name and level; band, channel, rate and
    // standard stay empty.
    if (signals.empty()) return std::nullopt;
    WiFiReading reading;
    reading.name = signals.front().name;
    reading.details.rssi = signals.front().levelDbm;
    return reading;
}

WiFiReading wifiReadingOf(const Nl80211::Radio& radio) {
    WiFiReading reading;
    reading.name = radio.name;
    NetworkConnection::WiFi& details = reading.details;
    // Band, channel and width are filled together: a width without a frequency is dropped.
    if (radio.frequencyMHz) {
        details.bandGHz = Nl80211::bandOf(*radio.frequencyMHz);
        details.channel = Nl80211::channelOf(*radio.frequencyMHz);
        if (radio.width) details.widthMHz = Nl80211::widthMHzOf(*radio.width);
    }
    std::optional<Nl80211::Generation> generation;
    if (radio.station) {
        details.rssi = radio.station->signalDbm;
        reading.txMbps = radio.station->txMbps;
        generation = radio.station->generation;
    }
    details.noise = radio.noiseDbm;
    // Must come after the band and the rate are set, since both help to choose the mode. Without a
    // station the generation is empty, and so is the standard.
    details.standard = wifiStandard(phyModeOf(generation, details.bandGHz, reading.txMbps), details.bandGHz);
    return reading;
}

PhyMode phyModeOf(std::optional<Nl80211::Generation> generation, const std::optional<std::string>& bandGHz,
                  std::optional<double> txMbps) {
    if (!generation) return PhyMode::none;
    switch (*generation) {
    case Nl80211::Generation::eht: return PhyMode::be;
    case Nl80211::Generation::he: return PhyMode::ax;
    case Nl80211::Generation::vht: return PhyMode::ac;
    case Nl80211::Generation::ht: return PhyMode::n;
    case Nl80211::Generation::legacy: break;
    }
    // Only legacy rates get this far, and the band tells them apart: "5" gives a; "2.4" gives b at
    // 11 Mbps and g at 54. An empty band equals neither text, so it ends as none, as does 2.4
    // without a rate.
    if (bandGHz == "5") return PhyMode::a;
    if (bandGHz == "2.4" && txMbps) return *txMbps <= 11 ? PhyMode::b : PhyMode::g;
    return PhyMode::none;
}

std::optional<std::string> wifiStandard(PhyMode mode, const std::optional<std::string>& bandGHz) {
    switch (mode) {
    case PhyMode::a: return "802.11a";
    case PhyMode::b: return "802.11b";
    case PhyMode::g: return "802.11g";
    case PhyMode::n: return "Wi-Fi 4";
    case PhyMode::ac: return "Wi-Fi 5";
    // The same mode has two names: band "6" gives Wi-Fi 6E, while any other band, or an unknown
    // one, gives Wi-Fi 6.
    case PhyMode::ax: return bandGHz == "6" ? "Wi-Fi 6E" : "Wi-Fi 6";
    case PhyMode::be: return "Wi-Fi 7";
    case PhyMode::none: break;
    }
    return std::nullopt;
}

}  // namespace Network
