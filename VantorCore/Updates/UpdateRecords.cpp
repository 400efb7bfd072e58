/*
 * Converts an update source to its JSON text and back. Reading compares the text with what the
 * writing switch returns, so both directions share one set of spellings.
 */
#include "VantorCore/Updates/UpdateRecords.hpp"

namespace AppUpdates {

std::string_view sourceText(Source source) {
    switch (source) {
    case Source::appStore: return "appStore";
    case Source::sparkle: return "sparkle";
    case Source::tavrin: return "tavrin";
    case Source::testFlight: return "testFlight";
    }
    return "sparkle";
}

std::optional<Source> sourceFrom(std::string_view text) {
    // A new enum value must join this list too, or its text could be written but not read.
    for (Source s : {Source::appStore, Source::sparkle, Source::tavrin, Source::testFlight})
        if (sourceText(s) == text) return s;
    return std::nullopt;
}

void jsonEncode(Json::Writer& w, const Source& source) { w.text(sourceText(source)); }

void jsonDecode(const Json::Value& v, Source& source) {
    const std::string text = v.asText();
    std::optional<Source> read = sourceFrom(text);
    if (!read) throw Json::JsonError("unknown update source \"" + text + "\"");
    source = *read;
}

}  // namespace AppUpdates
