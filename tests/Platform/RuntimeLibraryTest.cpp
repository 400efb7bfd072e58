// Libraries opened when first needed: the functions bound from them, and the errors of a
// library that is missing or lacks a function, as the layers that load one report them.

#include "Platform/Crypto.hpp"
#include "Platform/CryptoFunctions.hpp"
#include "Platform/CurlFunctions.hpp"
#include "Platform/ExpatFunctions.hpp"
#include "Platform/HttpRequest.hpp"
#include "Platform/RuntimeLibrary.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

namespace runtimeLibraryTest {

namespace {

// The text of the error `load` throws, or "(no error)".
template <class Error> std::string errorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace

TEST(RuntimeLibrary, BindsTheFunctionsOfALibrary) {
    RuntimeLibrary::Library library("libc.so.6");
    pid_t (*getProcessId)() = nullptr;
    library.bind(getProcessId, "getpid");
    ASSERT_NE(getProcessId, nullptr);
    EXPECT_EQ(getProcessId(), ::getpid());
}

TEST(RuntimeLibrary, AMissingLibraryOrFunctionIsAnErrorNamingTheLibrary) {
    EXPECT_EQ(errorOf<RuntimeLibrary::LoadError>([] { RuntimeLibrary::Library("libtavrin-absent.so.1"); })
                  .rfind("libtavrin-absent.so.1 could not be loaded: ", 0),
              0U);
    EXPECT_EQ(errorOf<RuntimeLibrary::LoadError>([] {
                  RuntimeLibrary::Library library("libc.so.6");
                  void (*slot)() = nullptr;
                  library.bind(slot, "tavrin_absent_function");
              }),
              "libc.so.6 could not be loaded: it has no tavrin_absent_function");
}

// Each layer reports a library it cannot load with its own error type, so callers that
// handle the layer's failures handle this one too.
TEST(RuntimeLibrary, EachLayerReportsItsLibraryWithItsOwnError) {
    EXPECT_EQ(errorOf<HttpRequest::HttpError>([] { HttpRequest::loadCurlFunctions("libcurl-absent.so.4"); })
                  .rfind("libcurl-absent.so.4 could not be loaded: ", 0),
              0U);
    EXPECT_EQ(errorOf<HttpRequest::HttpError>([] { HttpRequest::loadCurlFunctions("libc.so.6"); }),
              "libc.so.6 could not be loaded: it has no curl_global_init");
    EXPECT_EQ(errorOf<Crypto::CryptoError>([] { Crypto::loadCryptoFunctions("libcrypto-absent.so.3"); })
                  .rfind("libcrypto-absent.so.3 could not be loaded: ", 0),
              0U);
    EXPECT_EQ(errorOf<Crypto::CryptoError>([] { Crypto::loadCryptoFunctions("libc.so.6"); }),
              "libc.so.6 could not be loaded: it has no OPENSSL_init_crypto");
    EXPECT_EQ(errorOf<RuntimeLibrary::LoadError>([] { Expat::loadExpatFunctions("libc.so.6"); }),
              "libc.so.6 could not be loaded: it has no XML_ParserCreate");
}

TEST(RuntimeLibrary, TheInstalledLibrariesLoadWhole) {
    EXPECT_NO_THROW(HttpRequest::curl());
    EXPECT_NO_THROW(Crypto::openssl());
    EXPECT_NO_THROW(Expat::expat());
    EXPECT_EQ(&HttpRequest::curl(), &HttpRequest::curl()) << "loaded once";
}

}  // namespace runtimeLibraryTest
