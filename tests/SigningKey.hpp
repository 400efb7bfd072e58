#pragma once
// An Ed25519 key pair made by the test, to sign releases as the maker would: the public
// key as the hexadecimal text the build takes, signatures as padded base64.

#include "Platform/Base64.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

class SigningKey {
public:
    SigningKey() {
        EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        if (!made) throw std::runtime_error("no Ed25519 key");
        key_.reset(made);
    }

    std::string publicHex() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (size_t i = 0; i < length; ++i) {
            hex += digits[raw[i] >> 4];
            hex += digits[raw[i] & 15];
        }
        return hex;
    }

    std::string signBase64(const std::string& text) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        unsigned char sig[64];
        size_t length = sizeof sig;
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), sig, &length, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
            throw std::runtime_error("cannot sign");
        return Base64::encoded(std::string(reinterpret_cast<const char*>(sig), length));
    }

    // A release feed document for the product identified by `bundleID`, signed by this key.
    std::string feed(const std::string& version, const std::string& build, const std::string& url, const std::string& sha256,
                     const std::string& bundleID = "com.plorva.TavrinVantor") const {
        const std::string signature = signBase64(bundleID + "\n" + version + "\n" + build + "\n" + sha256 + "\n");
        return R"({"version":")" + version + R"(","build":")" + build + R"(","url":")" + url + R"(","sha256":")" + sha256 +
               R"(","signature":")" + signature + R"("})";
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};
