#include "RemoteCore/TlsFunctions.hpp"

#include "Platform/CryptoFunctions.hpp"
#include "Platform/RuntimeLibrary.hpp"

namespace Remote {

TlsFunctions loadTlsFunctions(const char* soname) {
    RuntimeLibrary::Library library(soname);
    Crypto::startKeepingStateToTheEnd(library, soname);
    TlsFunctions f{};
#define TAVRIN_TLS_BIND(name, parameters) library.bind(f.name, #name);
    TAVRIN_TLS_FUNCTIONS(TAVRIN_TLS_BIND)
#undef TAVRIN_TLS_BIND
    library.keep();
    return f;
}

const TlsFunctions& tlsFunctions() {
    static const TlsFunctions loaded = loadTlsFunctions("libssl.so.3");
    return loaded;
}

}  // namespace Remote
