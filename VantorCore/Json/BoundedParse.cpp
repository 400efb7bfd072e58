/*
 * Feeds nlohmann's SAX parser through the bounds check into its tree builder, so an event beyond
 * the bounds ends the parse before the builder receives it.
 */
#include "VantorCore/Json/BoundedParse.hpp"

#include <utility>

namespace Json {

Parsed parseBounded(std::string_view text, Bounds bounds) {
    Parsed parsed;
    nlohmann::json built;
    // The parser's own tree builder; without exceptions, malformed text only stops it.
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(built, false);
    BoundedEvents events(builder, bounds);
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &events)) {
        parsed.outcome = Parsed::Outcome::read;
        // Moved only on success; otherwise the document keeps its discarded default and the
        // partial tree is dropped.
        parsed.document = std::move(built);
    } else {
        parsed.outcome = events.beyondBounds() ? Parsed::Outcome::beyondBounds : Parsed::Outcome::malformed;
        parsed.reason = events.error();
    }
    return parsed;
}

nlohmann::json parsedOrDiscarded(std::string_view text, Bounds bounds) {
    return std::move(parseBounded(text, bounds).document);
}

}  // namespace Json
