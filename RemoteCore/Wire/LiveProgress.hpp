#pragma once
// Live progress of the AI work on one machine as a paired phone shows it, and the token box a phone hands its
// live-activity token in. Below the records: what the push side reads from a live progress, and the sealed
// text in which it (and any other record) travels through the relay.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"
#include "VantorCore/Live/LiveProgressItem.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The figures shown beside the lines.
struct LiveProgressExtra {
    std::optional<std::string> quotaName;
    std::optional<std::int64_t> quotaLeft;
    std::optional<std::int64_t> queue;

    friend bool operator==(const LiveProgressExtra& a, const LiveProgressExtra& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("quotaName", self.quotaName)("quotaLeft", self.quotaLeft)("queue", self.queue);
    }
};

// The compact picture of the AI work on one machine.
struct LiveProgress {
    std::string mac;
    std::vector<LiveProgressItem> items;  // in the producer's order
    std::optional<LiveProgressExtra> extra;
    using State = LiveProgressState;
    using Item = LiveProgressItem;
    using Extra = LiveProgressExtra;

    friend bool operator==(const LiveProgress& a, const LiveProgress& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("mac", self.mac)("items", self.items)("extra", self.extra);
    }
};

// A live-activity push token and the push environment it belongs to.
struct LiveTokenBox {
    std::string token;
    std::string environment;

    // The address of a machine's relay inbox: the relay base, the id and "inbox", over http for a ws base
    // and https otherwise.
    static std::string relayURL(const std::string& macID);

    friend bool operator==(const LiveTokenBox& a, const LiveTokenBox& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("token", self.token)("environment", self.environment);
    }
};

// Sealed text: a record written as JSON (dates as seconds since 1970, fraction kept), encrypted with
// ChaCha20-Poly1305 under a 32-byte key shared with one paired device and a fresh random 12-byte nonce,
// then nonce + ciphertext + tag in standard padded base64 without line breaks. Opening takes strict
// base64 only, a box of at least 28 bytes, a tag that verifies and JSON within the wire form's bounds
// that decodes as the asked type; a key of any other size than 32 bytes is refused before anything else.
// Every failure is an absent answer: nothing is thrown, reported or logged.
namespace SealedBox {

inline constexpr std::size_t keySize = 32;

// The sealed text of JSON bytes; absent for a key of another size or when the cipher fails.
std::optional<std::string> sealBytes(std::string_view json, std::string_view key);
// The JSON bytes inside a sealed text; absent on any failure, or when they leave the wire form's bounds.
std::optional<std::string> openBytes(std::string_view text, std::string_view key);

template <class T> std::optional<std::string> seal(const T& value, std::string_view key) {
    if (key.size() != keySize) return std::nullopt;
    std::optional<std::string> json;
    try {
        json = Json::toJson(value, Json::Form::queue);
    } catch (const Json::JsonError&) {
        return std::nullopt;  // a record the writer cannot write has no sealed form
    }
    if (!json) return std::nullopt;
    return sealBytes(*json, key);
}

template <class T> std::optional<T> open(std::string_view text, std::string_view key) {
    std::optional<std::string> json = openBytes(text, key);
    if (!json) return std::nullopt;
    return Json::fromJson<T>(*json, Json::Form::queue);
}

}  // namespace SealedBox

// The longest sealed text, in characters, that `sealed` gives.
inline constexpr std::size_t maxLiveProgressSealedLength = 2800;

// The line shown first: among the items with a title, a waiting one before a working one before a done
// one; within one state the latest `since`; on a tie the first in the list. Absent when no item has a title.
std::optional<LiveProgressItem> headline(const LiveProgress& progress);
// How many of the other lines are working and how many waiting. An item is left out only when it has a
// title and the headline's id.
std::pair<int, int> restCounts(const LiveProgress& progress);
// Some item, whatever its title, is waiting.
bool hasWaiting(const LiveProgress& progress);
// Some item is not done.
bool hasUnfinished(const LiveProgress& progress);
// The change signature: the headline's id, state, step, steps, text and title, the two rest counts and
// the extra's quota name, quota left and queue, joined with "|"; an absent part is "-".
std::string signature(const LiveProgress& progress);
// `quotaLeft` and `queue` are both absent (`quotaName` is not looked at).
bool isEmpty(const LiveProgressExtra& extra);

// The sealed form within 2800 characters: the headline with its title and text cut by user-perceived
// characters, and up to 20 other unfinished lines as bare lines (their state only), cut further row by
// row (80/120/20, 48/64/20, 24/32/20, 24/32/0). Absent for a key that is not 32 bytes, or when even the
// last row is too long.
std::optional<std::string> sealed(const LiveProgress& progress, std::string_view key);
// A sealed live progress opened; absent on any failure.
std::optional<LiveProgress> openSealedLiveProgress(std::string_view text, std::string_view key);
