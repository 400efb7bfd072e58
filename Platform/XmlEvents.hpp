#pragma once
// Reading an XML document as a stream of events (element start with its attributes,
// character data, element end) through expat, without namespace processing: names keep
// their prefix as written. Documents that declare entities are refused, so nothing is
// ever fetched or expanded beyond the five predefined entities. expat is loaded by the
// first document read (ExpatFunctions).

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace XmlEvents {

// expat could not be loaded; the text names the library and the reason.
struct XmlEventsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
// Throws XmlEventsError when expat cannot be loaded.
bool parse(std::string_view document, Handler& handler);

}  // namespace XmlEvents
