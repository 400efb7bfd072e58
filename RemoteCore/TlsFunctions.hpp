#pragma once
// The calls the WebSocket pipe's TLS makes into OpenSSL (Asio's TLS stream and the pipe's
// host-name checks), bound from libssl.so.3 when the first pipe over TLS is set up
// (RuntimeLibrary): programs that hold the pipes do not map libssl, nor libcrypto for it,
// before they speak TLS. Asio calls OpenSSL by name: TlsForwarders.cpp defines each of these
// functions under its own name, forwarding through this table. The types come from OpenSSL's
// own headers.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

// Every function as X(name, number of parameters). libssl.so.3 brings libcrypto.so.3 in,
// which holds the BIO_, ERR_ and X509_ functions.
#define TAVRIN_TLS_FUNCTIONS(X)                       \
    X(BIO_ctrl, 4)                                    \
    X(BIO_ctrl_pending, 1)                            \
    X(BIO_free, 1)                                    \
    X(BIO_new_bio_pair, 4)                            \
    X(BIO_read, 3)                                    \
    X(BIO_write, 3)                                   \
    X(ERR_clear_error, 0)                             \
    X(ERR_get_error, 0)                               \
    X(ERR_reason_error_string, 1)                     \
    X(SSL_CTX_ctrl, 4)                                \
    X(SSL_CTX_free, 1)                                \
    X(SSL_CTX_get_default_passwd_cb_userdata, 1)      \
    X(SSL_CTX_get_ex_data, 2)                         \
    X(SSL_CTX_get_verify_callback, 1)                 \
    X(SSL_CTX_load_verify_locations, 3)               \
    X(SSL_CTX_new, 1)                                 \
    X(SSL_CTX_set_default_passwd_cb_userdata, 2)      \
    X(SSL_CTX_set_default_verify_paths, 1)            \
    X(SSL_CTX_set_ex_data, 3)                         \
    X(SSL_CTX_set_options, 2)                         \
    X(SSL_CTX_set_verify, 3)                          \
    X(SSL_accept, 1)                                  \
    X(SSL_connect, 1)                                 \
    X(SSL_ctrl, 4)                                    \
    X(SSL_free, 1)                                    \
    X(SSL_get0_param, 1)                              \
    X(SSL_get_error, 2)                               \
    X(SSL_get_ex_data, 2)                             \
    X(SSL_get_shutdown, 1)                            \
    X(SSL_new, 1)                                     \
    X(SSL_read, 3)                                    \
    X(SSL_set_bio, 3)                                 \
    X(SSL_set_ex_data, 3)                             \
    X(SSL_write, 3)                                   \
    X(TLS_client_method, 0)                           \
    X(TLS_method, 0)                                  \
    X(TLS_server_method, 0)                           \
    X(X509_VERIFY_PARAM_set1_host, 3)                 \
    X(X509_VERIFY_PARAM_set1_ip_asc, 2)               \
    X(X509_VERIFY_PARAM_set_hostflags, 2)

namespace Remote {

// The members carry OpenSSL's own names: the one list above makes the table, binds it and
// defines the forwarders, so the three cannot drift apart.
struct TlsFunctions {
#define TAVRIN_TLS_SLOT(name, parameters) decltype(&::name) name;
    TAVRIN_TLS_FUNCTIONS(TAVRIN_TLS_SLOT)
#undef TAVRIN_TLS_SLOT
};

// The functions of the library `soname`. Throws RuntimeLibrary::LoadError ("SONAME could
// not be loaded: ...") when it cannot be opened or lacks one of them.
TlsFunctions loadTlsFunctions(const char* soname);

// libssl.so.3's functions, loaded by the first call in the process. Throws
// RuntimeLibrary::LoadError; the pipe calls it before it sets up TLS and closes with the
// error's text, so the forwarders find the table loaded.
const TlsFunctions& tlsFunctions();

}  // namespace Remote
