/*
 * Wraps OpenSSL's digest and signature calls, reached through the function table from openssl(),
 * in owning C++ types. Sha256 keeps a digest context that add feeds and digest or hex finishes;
 * PrivateKey holds a parsed key that es256 signs with after isP256 has accepted it. Failures go
 * through signatureFailure, while yes-or-no checks return false and clear OpenSSL's error queue
 * themselves.
 */
#include "Platform/Signatures.hpp"

#include "Platform/CryptoFunctions.hpp"

#include <openssl/core_names.h>

#include <utility>

namespace Crypto {

namespace {

// Reports the oldest queued OpenSSL error and clears the others, so that a later failure on this
// thread does not report a stale one.
[[noreturn]] void signatureFailure(const char* what) {
    const CryptoFunctions& api = openssl();
    char text[256] = {};
    api.errErrorStringN(api.errGetError(), text, sizeof text);
    api.errClearError();
    throw CryptoError(std::string(what) + ": " + text);
}

const unsigned char* signedBytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

EVP_PKEY* pkeyOf(void* p) { return static_cast<EVP_PKEY*>(p); }

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(CryptoFunctions::evpMdCtxFree)>;

// The deleter is a function pointer from the loaded table, so it must be given along with each
// context.
DigestContext newDigestContext(const CryptoFunctions& api) { return DigestContext(api.evpMdCtxNew(), api.evpMdCtxFree); }

}  // namespace

// api must stay declared before context, whose initializer uses it.
struct Sha256::State {
    const CryptoFunctions& api = openssl();
    DigestContext context = newDigestContext(api);
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    const CryptoFunctions& api = state_->api;
    if (!state_->context || api.evpDigestInitEx(state_->context.get(), api.evpSha256(), nullptr) != 1)
        signatureFailure("SHA-256");
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    if (state_->api.evpDigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) signatureFailure("SHA-256");
}

std::string Sha256::digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (state_->api.evpDigestFinalEx(state_->context.get(), digest, &length) != 1) signatureFailure("SHA-256");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Sha256::hex() {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes have to be unsigned: a negative char would index before the table. Byte 0xAF gives
    // digits 10 and 15, "af".
    for (const unsigned char byte : digest()) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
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
    const CryptoFunctions& api = openssl();
    std::unique_ptr<EVP_PKEY, decltype(CryptoFunctions::evpPkeyFree)> key(
        api.evpPkeyNewRawPublicKey(EVP_PKEY_ED25519, nullptr, signedBytes(publicKey), publicKey.size()), api.evpPkeyFree);
    DigestContext context = newDigestContext(api);
    // Ed25519 does its own hashing, so no digest is named and the whole message goes in one call.
    // A key that cannot be built and a failing OpenSSL call also count as not valid.
    bool valid = key && context && api.evpDigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                 api.evpDigestVerify(context.get(), signedBytes(signature), signature.size(), signedBytes(message),
                                     message.size()) == 1;
    // A refused signature can leave errors queued, which signatureFailure would later report for
    // something unrelated.
    api.errClearError();
    return valid;
}

PrivateKey::PrivateKey(std::string_view pem) : key_(nullptr) {
    const CryptoFunctions& api = openssl();
    // The BIO reads the caller's text in place, so pem need only live until the constructor
    // returns.
    std::unique_ptr<BIO, decltype(CryptoFunctions::bioFree)> bio(
        api.bioNewMemBuf(pem.data(), static_cast<int>(pem.size())), api.bioFree);
    if (!bio) signatureFailure("private key");
    key_ = api.pemReadBioPrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key_) signatureFailure("private key");
}

// A key was made only once the library was loaded.
PrivateKey::~PrivateKey() {
    if (key_) openssl().evpPkeyFree(pkeyOf(key_));
}

// The source is left with null, so only one of the two frees the key; isP256 then answers false
// for the source and es256 throws.
PrivateKey::PrivateKey(PrivateKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

bool PrivateKey::isP256() const {
    if (!key_) return false;
    const CryptoFunctions& api = openssl();
    if (api.evpPkeyGetBaseId(pkeyOf(key_)) != EVP_PKEY_EC) return false;
    char curve[64] = {};
    size_t length = 0;
    bool named =
        api.evpPkeyGetUtf8StringParam(pkeyOf(key_), OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof curve, &length) == 1;
    api.errClearError();
    // prime256v1 is OpenSSL's name for the curve P-256.
    return named && std::string_view(curve, length) == "prime256v1";
}

// Signs into DER first, then unpacks r and s into the fixed 64-byte form.
std::string PrivateKey::es256(std::string_view message) const {
    if (!isP256()) throw CryptoError("ES256: the key is not a P-256 key");
    const CryptoFunctions& api = openssl();
    DigestContext context = newDigestContext(api);
    size_t length = 0;
    // With no output buffer, evpDigestSign only gives the largest size the signature may take.
    if (!context || api.evpDigestSignInit(context.get(), nullptr, api.evpSha256(), nullptr, pkeyOf(key_)) != 1 ||
        api.evpDigestSign(context.get(), nullptr, &length, signedBytes(message), message.size()) != 1)
        signatureFailure("ES256");
    std::string der(length, '\0');
    // length now becomes the real size, which may be smaller than the buffer; the decoder below
    // must be given length, not der.size().
    if (api.evpDigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length, signedBytes(message),
                          message.size()) != 1)
        signatureFailure("ES256");
    // The signature comes as DER; JSON web tokens carry r and s as two 32-byte numbers.
    const unsigned char* at = signedBytes(der);
    std::unique_ptr<ECDSA_SIG, decltype(CryptoFunctions::ecdsaSigFree)> sig(
        api.d2iEcdsaSig(nullptr, &at, static_cast<long>(length)), api.ecdsaSigFree);
    if (!sig) signatureFailure("ES256");
    std::string out(64, '\0');
    // Padding puts zeros in front: an r of 31 bytes gets one leading zero, so s still starts at
    // byte 32. Both numbers remain owned by sig.
    if (api.bnBn2binpad(api.ecdsaSigGet0R(sig.get()), reinterpret_cast<unsigned char*>(out.data()), 32) != 32 ||
        api.bnBn2binpad(api.ecdsaSigGet0S(sig.get()), reinterpret_cast<unsigned char*>(out.data()) + 32, 32) != 32)
        signatureFailure("ES256");
    return out;
}

}  // namespace Crypto
