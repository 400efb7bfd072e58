/*
 * Fills a table of function pointers from the expat library at run time and shares one such table
 * across the process.
 */
#include "Platform/ExpatFunctions.hpp"

#include "Platform/RuntimeLibrary.hpp"

namespace Expat {

ExpatFunctions loadExpatFunctions(const char* soname) {
    RuntimeLibrary::Library library(soname);
    ExpatFunctions f{};
    library.bind(f.parserCreate, "XML_ParserCreate");
    library.bind(f.parserFree, "XML_ParserFree");
    library.bind(f.setUserData, "XML_SetUserData");
    library.bind(f.setElementHandler, "XML_SetElementHandler");
    library.bind(f.setCharacterDataHandler, "XML_SetCharacterDataHandler");
    library.bind(f.setCdataSectionHandler, "XML_SetCdataSectionHandler");
    library.bind(f.setEntityDeclHandler, "XML_SetEntityDeclHandler");
    library.bind(f.setParamEntityParsing, "XML_SetParamEntityParsing");
    library.bind(f.stopParser, "XML_StopParser");
    library.bind(f.parse, "XML_Parse");
    // Reached only when all ten names were bound, as a failed bind throws first.
    library.keep();
    return f;
}

const ExpatFunctions& expat() {
    // Initialisation of a local static is thread-safe, and if it throws, the next call tries
    // again.
    static const ExpatFunctions loaded = loadExpatFunctions("libexpat.so.1");
    return loaded;
}

}  // namespace Expat
