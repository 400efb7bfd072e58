#pragma once
// The calls HttpRequest makes into libcurl, bound from libcurl.so.4 when the first request
// is made (RuntimeLibrary), so programs that never ask for HTTP never map libcurl and its
// TLS, Kerberos and LDAP libraries. The types come from libcurl's own header.

#include <curl/curl.h>

namespace HttpRequest {

// Names as in libcurl without the "curl_" prefix.
struct CurlFunctions {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_perform) multiPerform;
    decltype(&::curl_multi_poll) multiPoll;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_multi_cleanup) multiCleanup;
};

// The functions of the library `soname`, set up for use (curl_global_init). Throws
// HttpError ("SONAME could not be loaded: ...") when it cannot be opened, lacks one of
// them or refuses to set up.
CurlFunctions loadCurlFunctions(const char* soname);

// libcurl.so.4's functions, loaded by the first call in the process. Throws HttpError.
const CurlFunctions& curl();

}  // namespace HttpRequest
