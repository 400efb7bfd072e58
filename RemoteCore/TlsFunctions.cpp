#include "RemoteCore/TlsFunctions.hpp"

#include "Platform/RuntimeLibrary.hpp"

#include <string>

namespace Remote {

TlsFunctions loadTlsFunctions(const char* soname) {
    RuntimeLibrary::Library library(soname);
    // The crypto library under it keeps its state until the process is gone, as when it is
    // loaded on its own (see Crypto's table): a link's thread may outlive the exit handlers.
    decltype(&OPENSSL_init_crypto) initCrypto = nullptr;
    library.bind(initCrypto, "OPENSSL_init_crypto");
    if (initCrypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        throw RuntimeLibrary::LoadError(std::string(soname) + ": the crypto library did not start");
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
