#include "Platform/Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Crypto {

namespace {

[[noreturn]] void fail(const char* what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw CryptoError(std::string(what) + ": " + text);
}

}  // namespace

std::string hmacSha256(std::string_view key, std::string_view bytes) {
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
             bytes.size(), code, &length) == nullptr)
        fail("HMAC-SHA256");
    return std::string(reinterpret_cast<const char*>(code), length);
}

bool sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Crypto
