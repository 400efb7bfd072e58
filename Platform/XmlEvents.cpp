#include "Platform/XmlEvents.hpp"

#include "Platform/ExpatFunctions.hpp"
#include "Platform/RuntimeLibrary.hpp"

#include <climits>
#include <memory>
#include <type_traits>

namespace XmlEvents {

namespace {

const Expat::ExpatFunctions& loadedExpat() {
    try {
        return Expat::expat();
    } catch (const RuntimeLibrary::LoadError& error) {
        throw XmlEventsError(error.what());
    }
}

struct State {
    const Expat::ExpatFunctions& api;
    XML_Parser parser;
    Handler& handler;
    bool inCdata = false;
    bool refused = false;
};

State& stateOf(void* user) { return *static_cast<State*>(user); }

}  // namespace

bool parse(std::string_view document, Handler& handler) {
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const Expat::ExpatFunctions& api = loadedExpat();
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(api.parserFree)> parser(api.parserCreate(nullptr),
                                                                                      api.parserFree);
    if (!parser) return false;
    State state{api, parser.get(), handler};
    api.setUserData(parser.get(), &state);
    api.setElementHandler(
        parser.get(),
        [](void* user, const XML_Char* name, const XML_Char** attributes) {
            std::vector<std::pair<std::string_view, std::string_view>> list;
            for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2) list.emplace_back(a[0], a[1]);
            stateOf(user).handler.start(name, list);
        },
        [](void* user, const XML_Char* name) { stateOf(user).handler.end(name); });
    api.setCharacterDataHandler(parser.get(), [](void* user, const XML_Char* data, int length) {
        State& s = stateOf(user);
        s.handler.text(std::string_view(data, static_cast<std::size_t>(length)), s.inCdata);
    });
    api.setCdataSectionHandler(
        parser.get(), [](void* user) { stateOf(user).inCdata = true; }, [](void* user) { stateOf(user).inCdata = false; });
    api.setEntityDeclHandler(parser.get(), [](void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char*) {
        State& s = stateOf(user);
        s.refused = true;
        s.api.stopParser(s.parser, XML_FALSE);
    });
    api.setParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    const bool parsed = api.parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    return parsed && !state.refused;
}

}  // namespace XmlEvents
