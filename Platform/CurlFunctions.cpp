/*
 * Fills a table of libcurl function pointers from a shared library opened at run time, sets
 * libcurl up, and shares one copy through curl(). The set-up goes through the freshly bound table,
 * so it has to follow the binds.
 */
#include "Platform/CurlFunctions.hpp"

#include "Platform/HttpRequest.hpp"
#include "Platform/RuntimeLibrary.hpp"

namespace HttpRequest {

CurlFunctions loadCurlFunctions(const char* soname) {
    try {
        RuntimeLibrary::Library library(soname);
        CurlFunctions f{};
        library.bind(f.globalInit, "curl_global_init");
        library.bind(f.easyInit, "curl_easy_init");
        library.bind(f.easySetopt, "curl_easy_setopt");
        library.bind(f.easyPerform, "curl_easy_perform");
        library.bind(f.easyGetinfo, "curl_easy_getinfo");
        library.bind(f.easyStrerror, "curl_easy_strerror");
        library.bind(f.easyCleanup, "curl_easy_cleanup");
        library.bind(f.slistAppend, "curl_slist_append");
        library.bind(f.slistFreeAll, "curl_slist_free_all");
        library.bind(f.multiInit, "curl_multi_init");
        library.bind(f.multiAddHandle, "curl_multi_add_handle");
        library.bind(f.multiRemoveHandle, "curl_multi_remove_handle");
        library.bind(f.multiPerform, "curl_multi_perform");
        library.bind(f.multiPoll, "curl_multi_poll");
        library.bind(f.multiInfoRead, "curl_multi_info_read");
        library.bind(f.multiCleanup, "curl_multi_cleanup");
        // Set up once and never cleaned up: another thread may still be in a request at exit.
        if (const CURLcode set = f.globalInit(CURL_GLOBAL_DEFAULT); set != CURLE_OK)
            throw HttpError(std::string(soname) + " could not be set up: " + f.easyStrerror(set));
        // Not reached when curl_global_init fails: that HttpError passes the handler below, which
        // catches only LoadError.
        library.keep();
        return f;
    } catch (const RuntimeLibrary::LoadError& error) {
        throw HttpError(error.what());
    }
}

const CurlFunctions& curl() {
    // The static's initialisation runs curl_global_init once even when several threads arrive
    // together; after an exception the next call starts over.
    static const CurlFunctions loaded = loadCurlFunctions("libcurl.so.4");
    return loaded;
}

}  // namespace HttpRequest
