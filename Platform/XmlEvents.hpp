#pragma once
// Reading an XML document as a stream of events (element start with its attributes,
// character data, element end) through expat, without namespace processing: names keep
// their prefix as written. Documents that declare entities are refused, so nothing is
// ever fetched or expanded beyond the five predefined entities.

#include <string_view>
#include <utility>
#include <vector>

namespace XmlEvents {

class Handler {
public:
    virtual ~Handler() = default;
    virtual void start(std::string_view name, const std::vector<std::pair<std::string_view, std::string_view>>& attributes) = 0;
    // Character data; `inCdata` is true for the text of a CDATA section.
    virtual void text(std::string_view data, bool inCdata) = 0;
    virtual void end(std::string_view name) = 0;
};

// Feeds the events of `document` to `handler` in document order; false when the
// document is not well-formed or declares an entity (the events up to there were given).
bool parse(std::string_view document, Handler& handler);

}  // namespace XmlEvents
