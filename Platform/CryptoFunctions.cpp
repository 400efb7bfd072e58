/*
 * Builds a table of OpenSSL function pointers from a shared library opened at run time, and hands
 * one process-wide copy to callers. The first call of openssl() runs the loader, which opens the
 * library, starts OpenSSL, binds the entries by symbol name and calls keep() just before
 * returning. Failures travel inside as RuntimeLibrary::LoadError and leave the loader as
 * CryptoError.
 */
#include "Platform/CryptoFunctions.hpp"

#include "Platform/Crypto.hpp"
#include "Platform/RuntimeLibrary.hpp"

#include <string>

namespace Crypto {

// Binds its one function into a local pointer, because it runs before the table is filled. It
// reports failure as LoadError, which loadCryptoFunctions turns into CryptoError.
void startKeepingStateToTheEnd(const RuntimeLibrary::Library& library, const char* soname) {
    decltype(&OPENSSL_init_crypto) initCrypto = nullptr;
    library.bind(initCrypto, "OPENSSL_init_crypto");
    // The option works only if it comes before OpenSSL registers its exit handler, and many
    // OpenSSL calls start the library implicitly with default options. OPENSSL_init_crypto returns
    // 1 on success.
    if (initCrypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        throw RuntimeLibrary::LoadError(std::string(soname) + " could not be loaded: the crypto library did not start");
}

CryptoFunctions loadCryptoFunctions(const char* soname) {
    try {
        RuntimeLibrary::Library library(soname);
        startKeepingStateToTheEnd(library, soname);
        // Value-initialised, so each pointer starts null. A field added to CryptoFunctions needs
        // its own bind line below, or it stays null and the first call through it crashes.
        CryptoFunctions f{};
        library.bind(f.errGetError, "ERR_get_error");
        library.bind(f.errErrorStringN, "ERR_error_string_n");
        library.bind(f.errClearError, "ERR_clear_error");
        library.bind(f.cryptoMemcmp, "CRYPTO_memcmp");
        library.bind(f.randBytes, "RAND_bytes");
        library.bind(f.evpSha256, "EVP_sha256");
        library.bind(f.evpMdFetch, "EVP_MD_fetch");
        library.bind(f.evpMdCtxNew, "EVP_MD_CTX_new");
        library.bind(f.evpMdCtxFree, "EVP_MD_CTX_free");
        library.bind(f.evpDigestInitEx, "EVP_DigestInit_ex");
        library.bind(f.evpDigestUpdate, "EVP_DigestUpdate");
        library.bind(f.evpDigestFinalEx, "EVP_DigestFinal_ex");
        library.bind(f.evpDigestSignInit, "EVP_DigestSignInit");
        library.bind(f.evpDigestSign, "EVP_DigestSign");
        library.bind(f.evpDigestVerifyInit, "EVP_DigestVerifyInit");
        library.bind(f.evpDigestVerify, "EVP_DigestVerify");
        library.bind(f.evpCipherFetch, "EVP_CIPHER_fetch");
        library.bind(f.evpCipherCtxNew, "EVP_CIPHER_CTX_new");
        library.bind(f.evpCipherCtxFree, "EVP_CIPHER_CTX_free");
        library.bind(f.evpCipherCtxCtrl, "EVP_CIPHER_CTX_ctrl");
        library.bind(f.evpEncryptInitEx, "EVP_EncryptInit_ex");
        library.bind(f.evpEncryptUpdate, "EVP_EncryptUpdate");
        library.bind(f.evpEncryptFinalEx, "EVP_EncryptFinal_ex");
        library.bind(f.evpDecryptInitEx, "EVP_DecryptInit_ex");
        library.bind(f.evpDecryptUpdate, "EVP_DecryptUpdate");
        library.bind(f.evpDecryptFinalEx, "EVP_DecryptFinal_ex");
        library.bind(f.evpPkeyFree, "EVP_PKEY_free");
        library.bind(f.evpPkeyNewRawPrivateKey, "EVP_PKEY_new_raw_private_key");
        library.bind(f.evpPkeyNewRawPublicKey, "EVP_PKEY_new_raw_public_key");
        library.bind(f.evpPkeyGetRawPrivateKey, "EVP_PKEY_get_raw_private_key");
        library.bind(f.evpPkeyGetRawPublicKey, "EVP_PKEY_get_raw_public_key");
        library.bind(f.evpPkeyGetBaseId, "EVP_PKEY_get_base_id");
        library.bind(f.evpPkeyGetUtf8StringParam, "EVP_PKEY_get_utf8_string_param");
        library.bind(f.evpPkeyCtxNew, "EVP_PKEY_CTX_new");
        library.bind(f.evpPkeyCtxNewFromName, "EVP_PKEY_CTX_new_from_name");
        library.bind(f.evpPkeyCtxFree, "EVP_PKEY_CTX_free");
        library.bind(f.evpPkeyKeygenInit, "EVP_PKEY_keygen_init");
        library.bind(f.evpPkeyKeygen, "EVP_PKEY_keygen");
        library.bind(f.evpPkeyDeriveInit, "EVP_PKEY_derive_init");
        library.bind(f.evpPkeyDeriveSetPeer, "EVP_PKEY_derive_set_peer");
        library.bind(f.evpPkeyDerive, "EVP_PKEY_derive");
        library.bind(f.bioNewMemBuf, "BIO_new_mem_buf");
        library.bind(f.bioFree, "BIO_free");
        library.bind(f.pemReadBioPrivateKey, "PEM_read_bio_PrivateKey");
        library.bind(f.d2iEcdsaSig, "d2i_ECDSA_SIG");
        library.bind(f.ecdsaSigFree, "ECDSA_SIG_free");
        library.bind(f.ecdsaSigGet0R, "ECDSA_SIG_get0_r");
        library.bind(f.ecdsaSigGet0S, "ECDSA_SIG_get0_s");
        library.bind(f.bnBn2binpad, "BN_bn2binpad");
        // Reached only when the binds above have succeeded. The pointers in `f` are addresses
        // inside the library, while `library` itself is a local destroyed on return.
        library.keep();
        return f;
    } catch (const RuntimeLibrary::LoadError& error) {
        // Keeps the message and changes only the type, so callers of Crypto have one exception to
        // handle.
        throw CryptoError(error.what());
    }
}

const CryptoFunctions& openssl() {
    // Concurrent first callers wait for one load. If loading throws, the static stays
    // uninitialised and the next call tries again.
    static const CryptoFunctions loaded = loadCryptoFunctions("libcrypto.so.3");
    return loaded;
}

}  // namespace Crypto
