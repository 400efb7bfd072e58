/*
 * Lists the Wi-Fi interfaces the kernel reports over generic netlink, with their station and noise
 * values, and translates frequencies and widths into channel, band and MHz. radios() opens one
 * socket, looks up the nl80211 family number, which the kernel assigns at run time, dumps the
 * interfaces and then asks for stations and survey of each. Requests run strictly one after
 * another: ask() reads until its own request is finished. Callbacks get attributes that point into
 * the receive buffer, so they copy out what they keep.
 */
#include "Platform/Nl80211.hpp"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

namespace Nl80211 {

namespace nl80211Impl {

// The attributes of one message part, by type; a later one of a type replaces an earlier.
struct Attributes {
    // Pointers into the receive buffer, not copies: they hold only while a callback runs, since
    // the next receive overwrites the bytes.
    std::map<std::uint16_t, std::pair<const std::uint8_t*, std::size_t>> byType;

    Attributes(const std::uint8_t* data, std::size_t size) {
        std::size_t offset = 0;
        while (offset + NLA_HDRLEN <= size) {
            nlattr header{};
            std::memcpy(&header, data + offset, sizeof header);
            // A length of 0 would keep the loop from advancing, and one past the end would read
            // outside the data. Either stops the walk and keeps the attributes found so far.
            if (header.nla_len < NLA_HDRLEN || offset + header.nla_len > size) break;
            // The mask takes off the nested and byte-order flags, so type 0x8005 is stored as 5.
            byType[header.nla_type & NLA_TYPE_MASK] = {data + offset + NLA_HDRLEN, header.nla_len - NLA_HDRLEN};
            offset += NLA_ALIGN(header.nla_len);
        }
    }

    bool has(std::uint16_t type) const { return byType.contains(type); }
    template <class Number> std::optional<Number> number(std::uint16_t type) const {
        auto found = byType.find(type);
        // A payload too short for the type counts as missing. The copy below is needed because
        // attributes are aligned to 4 bytes only.
        if (found == byType.end() || found->second.second < sizeof(Number)) return std::nullopt;
        Number value{};
        std::memcpy(&value, found->second.first, sizeof value);
        return value;
    }
    std::optional<std::string> text(std::uint16_t type) const {
        auto found = byType.find(type);
        if (found == byType.end()) return std::nullopt;
        const char* at = reinterpret_cast<const char*>(found->second.first);
        return std::string(at, ::strnlen(at, found->second.second));
    }
    std::optional<Attributes> nested(std::uint16_t type) const {
        auto found = byType.find(type);
        if (found == byType.end()) return std::nullopt;
        return Attributes(found->second.first, found->second.second);
    }
};

// A generic-netlink request: the headers, then attributes appended one by one.
class Request {
public:
    // Length and sequence number stay 0 here; finished() fills them in once all attributes are
    // added.
    Request(std::uint16_t family, std::uint8_t command, std::uint16_t flags) {
        bytes_.resize(NLMSG_HDRLEN + GENL_HDRLEN);
        nlmsghdr header{};
        header.nlmsg_type = family;
        header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
        std::memcpy(bytes_.data(), &header, sizeof header);
        genlmsghdr generic{};
        generic.cmd = command;
        generic.version = 1;
        std::memcpy(bytes_.data() + NLMSG_HDRLEN, &generic, sizeof generic);
    }
    Request& add(std::uint16_t type, const void* data, std::size_t size) {
        const std::size_t at = bytes_.size();
        // The padding up to 4 bytes belongs to the buffer but not to the attribute's length: 5
        // bytes of data give a length of 9 and take 12.
        bytes_.resize(at + NLA_ALIGN(NLA_HDRLEN + size));
        nlattr header{static_cast<std::uint16_t>(NLA_HDRLEN + size), type};
        std::memcpy(bytes_.data() + at, &header, sizeof header);
        std::memcpy(bytes_.data() + at + NLA_HDRLEN, data, size);
        return *this;
    }
    std::vector<std::uint8_t>& finished(std::uint32_t sequence) {
        nlmsghdr header{};
        std::memcpy(&header, bytes_.data(), sizeof header);
        header.nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
        header.nlmsg_seq = sequence;
        std::memcpy(bytes_.data(), &header, sizeof header);
        return bytes_;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class Socket {
public:
    Socket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC)) {
        if (fd_ < 0) throw Nl80211Error(std::string("generic netlink socket: ") + std::strerror(errno));
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            // close() may overwrite errno, so it is kept first.
            const int error = errno;
            ::close(fd_);
            throw Nl80211Error(std::string("generic netlink bind: ") + std::strerror(error));
        }
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Sends the request and hands the attributes of every answer to `each` until the
    // kernel is done. The kernel's refusal comes back as its errno (0: none).
    int ask(Request& request, const std::function<void(const Attributes&)>& each) {
        // Each request gets its own number, the first being 1, by which late answers to an earlier
        // request are told apart and skipped.
        const std::vector<std::uint8_t>& bytes = request.finished(++sequence_);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            throw Nl80211Error(std::string("generic netlink send: ") + std::strerror(errno));
        std::vector<std::uint8_t> buffer(1 << 16);
        // NLM_F_DUMP consists of two bits, so the whole mask is compared; one bit alone is no
        // dump.
        const bool dump = (NLM_F_DUMP & flagsOf(bytes)) == NLM_F_DUMP;
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw Nl80211Error(std::string("generic netlink receive: ") + std::strerror(errno));
            }
            auto length = static_cast<unsigned>(got);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_seq != sequence_) continue;
                if (header->nlmsg_type == NLMSG_DONE) return 0;
                if (header->nlmsg_type == NLMSG_ERROR) {
                    nlmsgerr error{};
                    std::memcpy(&error, NLMSG_DATA(header), sizeof error);
                    // The kernel sends the errno negated, so -2 returns 2 (ENOENT). An
                    // acknowledgement carries 0 and ends the request as a success.
                    return -error.error;
                }
                // For a message shorter than both headers, the subtraction below would wrap to a
                // huge size.
                if (header->nlmsg_len < NLMSG_HDRLEN + GENL_HDRLEN) continue;
                const auto* attributes = reinterpret_cast<const std::uint8_t*>(header) + NLMSG_HDRLEN + GENL_HDRLEN;
                each(Attributes(attributes, header->nlmsg_len - NLMSG_HDRLEN - GENL_HDRLEN));
                // A single answer is not followed by NLMSG_DONE, so another receive would block.
                if (!dump) return 0;
            }
        }
    }

private:
    static std::uint16_t flagsOf(const std::vector<std::uint8_t>& bytes) {
        nlmsghdr header{};
        std::memcpy(&header, bytes.data(), sizeof header);
        return header.nlmsg_flags;
    }

    int fd_;
    std::uint32_t sequence_ = 0;
};

// The generation the rate's fields name, newest first.
Generation generationOf(const Attributes& rate) {
    if (rate.has(NL80211_RATE_INFO_EHT_MCS)) return Generation::eht;
    if (rate.has(NL80211_RATE_INFO_HE_MCS)) return Generation::he;
    if (rate.has(NL80211_RATE_INFO_VHT_MCS)) return Generation::vht;
    if (rate.has(NL80211_RATE_INFO_MCS)) return Generation::ht;
    return Generation::legacy;
}

Station stationOf(const Attributes& info) {
    Station station;
    // A signal of 0 counts as not reported, and the field stays empty.
    if (std::optional<std::int8_t> signal = info.number<std::int8_t>(NL80211_STA_INFO_SIGNAL); signal && *signal != 0)
        station.signalDbm = *signal;
    if (std::optional<Attributes> rate = info.nested(NL80211_STA_INFO_TX_BITRATE)) {
        // Both counts are in 100 kbit/s; the 32-bit one holds rates beyond 6.5 Gbit/s.
        std::optional<std::uint32_t> tenths = rate->number<std::uint32_t>(NL80211_RATE_INFO_BITRATE32);
        if (!tenths) {
            if (std::optional<std::uint16_t> short16 = rate->number<std::uint16_t>(NL80211_RATE_INFO_BITRATE)) tenths = *short16;
        }
        // A count of 8667 becomes 866.7 Mbit/s.
        if (tenths && *tenths > 0) station.txMbps = *tenths / 10.0;
        station.generation = generationOf(*rate);
    }
    return station;
}

std::optional<std::uint16_t> familyId(Socket& socket) {
    Request request(GENL_ID_CTRL, CTRL_CMD_GETFAMILY, 0);
    static constexpr char name[] = "nl80211";
    // sizeof includes the closing zero that the kernel expects in a name: 8 bytes for 7
    // characters.
    request.add(CTRL_ATTR_FAMILY_NAME, name, sizeof name);
    std::optional<std::uint16_t> id;
    const int refused = socket.ask(request, [&](const Attributes& answer) { id = answer.number<std::uint16_t>(CTRL_ATTR_FAMILY_ID); });
    if (refused == ENOENT) return std::nullopt;  // no Wi-Fi driver has registered the family
    if (refused != 0) throw Nl80211Error(std::string("nl80211 family: ") + std::strerror(refused));
    // Empty if the answer held no id, which radios() treats like a missing family.
    return id;
}

}  // namespace nl80211Impl

using namespace nl80211Impl;

std::vector<Radio> radios() {
    Socket socket;
    const std::optional<std::uint16_t> family = familyId(socket);
    if (!family) return {};

    std::vector<Radio> found;
    Request links(*family, NL80211_CMD_GET_INTERFACE, NLM_F_DUMP);
    int refused = socket.ask(links, [&](const Attributes& link) {
        Radio radio;
        // A missing index becomes 0, which the check below drops along with nameless entries.
        radio.index = static_cast<int>(link.number<std::uint32_t>(NL80211_ATTR_IFINDEX).value_or(0));
        radio.name = link.text(NL80211_ATTR_IFNAME).value_or("");
        radio.type = link.number<std::uint32_t>(NL80211_ATTR_IFTYPE).value_or(NL80211_IFTYPE_UNSPECIFIED);
        radio.frequencyMHz = link.number<std::uint32_t>(NL80211_ATTR_WIPHY_FREQ);
        radio.width = link.number<std::uint32_t>(NL80211_ATTR_CHANNEL_WIDTH);
        // A wireless device without a network link of its own (a P2P device) is no link.
        if (radio.index > 0 && !radio.name.empty()) found.push_back(std::move(radio));
    });
    if (refused != 0) throw Nl80211Error(std::string("nl80211 interfaces: ") + std::strerror(refused));

    // Starts only after the interface dump has ended, because the socket serves one request at a
    // time. `found` no longer grows either, so the references the callbacks hold stay valid.
    for (Radio& radio : found) {
        const auto index = static_cast<std::uint32_t>(radio.index);
        Request stations(*family, NL80211_CMD_GET_STATION, NLM_F_DUMP);
        stations.add(NL80211_ATTR_IFINDEX, &index, sizeof index);
        // A link that is down refuses the dump: it has no station.
        socket.ask(stations, [&](const Attributes& answer) {
            // Only the first station counts: for a client that is its access point, for an access
            // point one of possibly many.
            if (radio.station) return;
            if (std::optional<Attributes> info = answer.nested(NL80211_ATTR_STA_INFO)) radio.station = stationOf(*info);
        });

        Request survey(*family, NL80211_CMD_GET_SURVEY, NLM_F_DUMP);
        survey.add(NL80211_ATTR_IFINDEX, &index, sizeof index);
        // The entry marked in use wins wherever it comes in the dump; one that merely matches the
        // frequency is a fallback. At 5180 MHz, a matching entry of -95 gives way to an in-use
        // entry of -92. A refused survey leaves the noise empty.
        std::optional<int> onFrequency;
        socket.ask(survey, [&](const Attributes& answer) {
            std::optional<Attributes> info = answer.nested(NL80211_ATTR_SURVEY_INFO);
            if (!info) return;
            std::optional<std::int8_t> noise = info->number<std::int8_t>(NL80211_SURVEY_INFO_NOISE);
            if (!noise || *noise == 0) return;
            if (info->has(NL80211_SURVEY_INFO_IN_USE)) radio.noiseDbm = *noise;
            else if (radio.frequencyMHz && info->number<std::uint32_t>(NL80211_SURVEY_INFO_FREQUENCY) == radio.frequencyMHz)
                onFrequency = *noise;
        });
        if (!radio.noiseDbm) radio.noiseDbm = onFrequency;
    }
    return found;
}

std::optional<int> channelOf(std::uint32_t f) {
    // Channel 14 lies off the 5 MHz grid: the formula below would give 15.
    if (f == 2484) return 14;
    // 2412 gives 1 and 2437 gives 6; the division cuts off, so 2414 also gives 1.
    if (f >= 2412 && f < 2484) return static_cast<int>((f - 2407) / 5);
    // These channels count from 4000: 4920 gives 184.
    if (f >= 4910 && f <= 4980) return static_cast<int>((f - 4000) / 5);
    // 5180 gives 36; from 5925 on the 6 GHz numbering applies.
    if (f >= 5000 && f < 5925) return static_cast<int>((f - 5000) / 5);
    // This 6 GHz channel stands outside the formula below, which would give -3.
    if (f == 5935) return 2;
    // 5955 gives 1 and 7115 gives 233.
    if (f >= 5955 && f <= 7115) return static_cast<int>((f - 5950) / 5);
    return std::nullopt;
}

// The ranges are wider than those of channelOf(), so a frequency may have a band and no channel:
// 2405 gives "2.4" here and nothing there.
std::optional<std::string> bandOf(std::uint32_t f) {
    if (f >= 2400 && f < 2500) return "2.4";
    if (f >= 4900 && f < 5925) return "5";
    if (f >= 5925 && f <= 7125) return "6";
    return std::nullopt;
}

std::optional<int> widthMHzOf(std::uint32_t width) {
    switch (width) {
    case NL80211_CHAN_WIDTH_20_NOHT:
    case NL80211_CHAN_WIDTH_20: return 20;
    case NL80211_CHAN_WIDTH_40: return 40;
    case NL80211_CHAN_WIDTH_80: return 80;
    // Two separate blocks of 80 MHz count as their sum.
    case NL80211_CHAN_WIDTH_80P80:
    case NL80211_CHAN_WIDTH_160: return 160;
    default: return std::nullopt;
    }
}

}  // namespace Nl80211
