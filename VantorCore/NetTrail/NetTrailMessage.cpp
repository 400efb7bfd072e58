/*
 * Codes the collector's messages as JSON, with one table that names each message kind for writing
 * and for reading.
 */
#include "VantorCore/NetTrail/NetTrailMessage.hpp"

#include <array>
#include <utility>

namespace {

// A new kind needs a row here and a larger array size; without its row the encoder writes no value
// for it and the decoder refuses its name.
constexpr std::array<std::pair<NetTrailMessage::Kind, std::string_view>, 5> kinds{{
    {NetTrailMessage::Kind::health, "health"},
    {NetTrailMessage::Kind::alert, "alert"},
    {NetTrailMessage::Kind::learned, "learned"},
    {NetTrailMessage::Kind::tampered, "tampered"},
    {NetTrailMessage::Kind::ready, "ready"},
}};

}  // namespace

void jsonEncode(Json::Writer& w, const NetTrailMessage::Kind& kind) {
    for (const auto& [k, text] : kinds)
        if (k == kind) return w.text(text);
}

void jsonDecode(const Json::Value& v, NetTrailMessage::Kind& kind) {
    std::string text = v.asText();
    for (const auto& [k, raw] : kinds)
        if (raw == text) {
            kind = k;
            return;
        }
    throw Json::JsonError("unknown trail message type");
}

// A failed encode becomes an empty string, so callers can test for that.
std::string NetTrailMessage::line() const { return Json::toJson(*this, Json::Form::store).value_or(""); }

std::optional<NetTrailMessage> NetTrailMessage::parse(std::string_view line) {
    return Json::fromJson<NetTrailMessage>(line, Json::Form::store);
}
