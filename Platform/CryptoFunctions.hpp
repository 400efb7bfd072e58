#pragma once
// The calls Crypto and Signatures make into OpenSSL, bound from libcrypto.so.3 when the
// first of them is used (RuntimeLibrary), so programs that never hash, sign or seal never
// map libcrypto. The types come from OpenSSL's own headers.

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

namespace RuntimeLibrary {
class Library;
}

namespace Crypto {

// Names as in OpenSSL, written in lower camel case.
struct CryptoFunctions {
    decltype(&::ERR_get_error) errGetError;
    decltype(&::ERR_error_string_n) errErrorStringN;
    decltype(&::ERR_clear_error) errClearError;
    decltype(&::CRYPTO_memcmp) cryptoMemcmp;
    decltype(&::RAND_bytes) randBytes;
    decltype(&::EVP_sha256) evpSha256;
    decltype(&::EVP_MD_fetch) evpMdFetch;
    decltype(&::EVP_MD_CTX_new) evpMdCtxNew;
    decltype(&::EVP_MD_CTX_free) evpMdCtxFree;
    decltype(&::EVP_DigestInit_ex) evpDigestInitEx;
    decltype(&::EVP_DigestUpdate) evpDigestUpdate;
    decltype(&::EVP_DigestFinal_ex) evpDigestFinalEx;
    decltype(&::EVP_DigestSignInit) evpDigestSignInit;
    decltype(&::EVP_DigestSign) evpDigestSign;
    decltype(&::EVP_DigestVerifyInit) evpDigestVerifyInit;
    decltype(&::EVP_DigestVerify) evpDigestVerify;
    decltype(&::EVP_CIPHER_fetch) evpCipherFetch;
    decltype(&::EVP_CIPHER_CTX_new) evpCipherCtxNew;
    decltype(&::EVP_CIPHER_CTX_free) evpCipherCtxFree;
    decltype(&::EVP_CIPHER_CTX_ctrl) evpCipherCtxCtrl;
    decltype(&::EVP_EncryptInit_ex) evpEncryptInitEx;
    decltype(&::EVP_EncryptUpdate) evpEncryptUpdate;
    decltype(&::EVP_EncryptFinal_ex) evpEncryptFinalEx;
    decltype(&::EVP_DecryptInit_ex) evpDecryptInitEx;
    decltype(&::EVP_DecryptUpdate) evpDecryptUpdate;
    decltype(&::EVP_DecryptFinal_ex) evpDecryptFinalEx;
    decltype(&::EVP_PKEY_free) evpPkeyFree;
    decltype(&::EVP_PKEY_new_raw_private_key) evpPkeyNewRawPrivateKey;
    decltype(&::EVP_PKEY_new_raw_public_key) evpPkeyNewRawPublicKey;
    decltype(&::EVP_PKEY_get_raw_private_key) evpPkeyGetRawPrivateKey;
    decltype(&::EVP_PKEY_get_raw_public_key) evpPkeyGetRawPublicKey;
    decltype(&::EVP_PKEY_get_base_id) evpPkeyGetBaseId;
    decltype(&::EVP_PKEY_get_utf8_string_param) evpPkeyGetUtf8StringParam;
    decltype(&::EVP_PKEY_CTX_new) evpPkeyCtxNew;
    decltype(&::EVP_PKEY_CTX_new_from_name) evpPkeyCtxNewFromName;
    decltype(&::EVP_PKEY_CTX_free) evpPkeyCtxFree;
    decltype(&::EVP_PKEY_keygen_init) evpPkeyKeygenInit;
    decltype(&::EVP_PKEY_keygen) evpPkeyKeygen;
    decltype(&::EVP_PKEY_derive_init) evpPkeyDeriveInit;
    decltype(&::EVP_PKEY_derive_set_peer) evpPkeyDeriveSetPeer;
    decltype(&::EVP_PKEY_derive) evpPkeyDerive;
    decltype(&::BIO_new_mem_buf) bioNewMemBuf;
    decltype(&::BIO_free) bioFree;
    decltype(&::PEM_read_bio_PrivateKey) pemReadBioPrivateKey;
    decltype(&::d2i_ECDSA_SIG) d2iEcdsaSig;
    decltype(&::ECDSA_SIG_free) ecdsaSigFree;
    decltype(&::ECDSA_SIG_get0_r) ecdsaSigGet0R;
    decltype(&::ECDSA_SIG_get0_s) ecdsaSigGet0S;
    decltype(&::BN_bn2binpad) bnBn2binpad;
};

// The functions of the library `soname`. Throws CryptoError ("SONAME could not be
// loaded: ...") when it cannot be opened or lacks one of them.
CryptoFunctions loadCryptoFunctions(const char* soname);

// libcrypto.so.3's functions, loaded by the first call in the process. Throws CryptoError.
const CryptoFunctions& openssl();

// Starts OpenSSL through `library` (libcrypto, or a library over it such as libssl) before
// any other of its calls, so that its state stays until the process is gone: its own exit
// handler would free it while a link's thread may still seal or let go of its thread state,
// and that thread would then write to freed memory. Throws RuntimeLibrary::LoadError.
void startKeepingStateToTheEnd(const RuntimeLibrary::Library& library, const char* soname);

}  // namespace Crypto
