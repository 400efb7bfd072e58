#include "Platform/Signatures.hpp"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <utility>

namespace Crypto {

namespace {

[[noreturn]] void signatureFailure(const char* what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    ERR_clear_error();
    throw CryptoError(std::string(what) + ": " + text);
}

const unsigned char* signedBytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

EVP_PKEY* pkeyOf(void* p) { return static_cast<EVP_PKEY*>(p); }

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

struct Sha256::State {
    DigestContext context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) signatureFailure("SHA-256");
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    if (EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) signatureFailure("SHA-256");
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context.get(), digest, &length) != 1) signatureFailure("SHA-256");
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.add(bytes);
    return hash.hex();
}

bool validEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, signedBytes(publicKey), publicKey.size()), &EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool valid = key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                 EVP_DigestVerify(context.get(), signedBytes(signature), signature.size(), signedBytes(message), message.size()) == 1;
    ERR_clear_error();
    return valid;
}

PrivateKey::PrivateKey(std::string_view pem) : key_(nullptr) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) signatureFailure("private key");
    key_ = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key_) signatureFailure("private key");
}

PrivateKey::~PrivateKey() { EVP_PKEY_free(pkeyOf(key_)); }

PrivateKey::PrivateKey(PrivateKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

bool PrivateKey::isP256() const {
    if (!key_ || EVP_PKEY_get_base_id(pkeyOf(key_)) != EVP_PKEY_EC) return false;
    char curve[64] = {};
    size_t length = 0;
    bool named = EVP_PKEY_get_utf8_string_param(pkeyOf(key_), OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof curve, &length) == 1;
    ERR_clear_error();
    return named && std::string_view(curve, length) == "prime256v1";
}

std::string PrivateKey::es256(std::string_view message) const {
    if (!isP256()) throw CryptoError("ES256: the key is not a P-256 key");
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, pkeyOf(key_)) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, signedBytes(message), message.size()) != 1)
        signatureFailure("ES256");
    std::string der(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length, signedBytes(message),
                       message.size()) != 1)
        signatureFailure("ES256");
    // The signature comes as DER; JSON web tokens carry r and s as two 32-byte numbers.
    const unsigned char* at = signedBytes(der);
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(length)),
                                                              &ECDSA_SIG_free);
    if (!sig) signatureFailure("ES256");
    std::string out(64, '\0');
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), reinterpret_cast<unsigned char*>(out.data()), 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), reinterpret_cast<unsigned char*>(out.data()) + 32, 32) != 32)
        signatureFailure("ES256");
    return out;
}

}  // namespace Crypto
