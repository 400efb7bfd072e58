#pragma once
// The calls the XML readers (XmlEvents, PropertyList) make into expat, bound from
// libexpat.so.1 when the first XML document is read (RuntimeLibrary), so programs that
// read none never map the library. The types come from expat's own header.

#include <expat.h>

namespace Expat {

// Names as in expat without the "XML_" prefix.
struct ExpatFunctions {
    decltype(&::XML_ParserCreate) parserCreate;
    decltype(&::XML_ParserFree) parserFree;
    decltype(&::XML_SetUserData) setUserData;
    decltype(&::XML_SetElementHandler) setElementHandler;
    decltype(&::XML_SetCharacterDataHandler) setCharacterDataHandler;
    decltype(&::XML_SetCdataSectionHandler) setCdataSectionHandler;
    decltype(&::XML_SetEntityDeclHandler) setEntityDeclHandler;
    decltype(&::XML_SetParamEntityParsing) setParamEntityParsing;
    decltype(&::XML_StopParser) stopParser;
    decltype(&::XML_Parse) parse;
};

// The functions of the library `soname`. Throws RuntimeLibrary::LoadError ("SONAME
// could not be loaded: ...") when it cannot be opened or lacks one of them; each reader
// passes that on as its own error.
ExpatFunctions loadExpatFunctions(const char* soname);

// libexpat.so.1's functions, loaded by the first call in the process. Throws
// RuntimeLibrary::LoadError.
const ExpatFunctions& expat();

}  // namespace Expat
