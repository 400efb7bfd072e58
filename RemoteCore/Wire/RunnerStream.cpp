#include "RemoteCore/Wire/RunnerStream.hpp"

#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/RawNames.hpp"

namespace RunnerStream {
namespace {

constexpr std::pair<Kind, std::string_view> kinds[] = {
    {Kind::input, "in"},
    {Kind::out, "out"},
    {Kind::err, "err"},
    {Kind::art, "art"},
};

constexpr std::string_view prefix = "job:";
constexpr std::size_t maxCharacters = 100;

}  // namespace

std::string_view rawValue(Kind kind) { return RawNames::nameOf(kinds, kind); }

std::optional<Kind> kindFrom(std::string_view raw) { return RawNames::valueOf(kinds, raw); }

std::string id(std::string_view job, Kind kind) {
    std::string text(prefix);
    text += job;
    text += ':';
    text += rawValue(kind);
    return text;
}

bool isStreamID(std::string_view text) {
    if (!text.starts_with(prefix)) return false;
    // Counting clusters is only needed once the bytes could be more than the limit.
    return text.size() <= maxCharacters || Text::clusters(text).size() <= maxCharacters;
}

std::optional<std::pair<std::string, Kind>> parse(std::string_view text) {
    if (!isStreamID(text)) return std::nullopt;
    std::string_view rest = text.substr(prefix.size());
    std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::optional<Kind> kind = kindFrom(rest.substr(colon + 1));
    if (!kind) return std::nullopt;
    return std::pair{std::string(rest.substr(0, colon)), *kind};
}

}  // namespace RunnerStream

bool isRunnerJobID(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}
