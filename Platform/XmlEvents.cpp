#include "Platform/XmlEvents.hpp"

#include <expat.h>

#include <climits>
#include <memory>
#include <type_traits>

namespace XmlEvents {

namespace {

struct State {
    XML_Parser parser;
    Handler& handler;
    bool inCdata = false;
    bool refused = false;
};

State& stateOf(void* user) { return *static_cast<State*>(user); }

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

bool parse(std::string_view document, Handler& handler) {
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return false;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return false;
    State state{parser.get(), handler};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(
        parser.get(),
        [](void* user, const XML_Char* name, const XML_Char** attributes) {
            std::vector<std::pair<std::string_view, std::string_view>> list;
            for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2) list.emplace_back(a[0], a[1]);
            stateOf(user).handler.start(name, list);
        },
        [](void* user, const XML_Char* name) { stateOf(user).handler.end(name); });
    XML_SetCharacterDataHandler(parser.get(), [](void* user, const XML_Char* data, int length) {
        State& s = stateOf(user);
        s.handler.text(std::string_view(data, static_cast<std::size_t>(length)), s.inCdata);
    });
    XML_SetCdataSectionHandler(
        parser.get(), [](void* user) { stateOf(user).inCdata = true; }, [](void* user) { stateOf(user).inCdata = false; });
    XML_SetEntityDeclHandler(parser.get(), [](void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char*) {
        State& s = stateOf(user);
        s.refused = true;
        XML_StopParser(s.parser, XML_FALSE);
    });
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    const bool parsed = XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    return parsed && !state.refused;
}

}  // namespace XmlEvents
