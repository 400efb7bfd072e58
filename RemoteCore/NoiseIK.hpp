#pragma once
// The two-message IK handshake of the Noise framework, "Noise_IK_25519_ChaChaPoly_SHA256",
// and the pair of transport cipher states it ends in. A value its one owner drives one
// call at a time; it does no input or output and takes no lock.

#include "Platform/Crypto.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Remote {

struct NoiseIK {
    enum class Role { initiator, responder };
    enum class Failure { badMessage, decrypt, wrongState };

    // The handshake's one error type; its text is the failure's name. Errors of the key
    // agreement itself come as Crypto::CryptoError, unchanged.
    struct Error : std::runtime_error {
        explicit Error(Failure failure);
        Failure failure;
    };

    struct CipherState {
        std::optional<std::string> key;  // 32 bytes once set
        std::uint64_t n = 0;

        // Four zero bytes, then `n` as 8 bytes little-endian.
        static std::string nonce(std::uint64_t n);
        // Without a key both pass the bytes through unchanged. `n` moves only on success.
        std::string encrypt(std::string_view ad, std::string_view plaintext);
        std::string decrypt(std::string_view ad, std::string_view ciphertext);
        // `message` deciphered where it lies; throws as decrypt does, the bytes then gone.
        void decryptInPlace(std::string_view ad, std::string& message);
        // The same two with the nonce of counter `at`, `n` left alone: several messages may
        // be sealed or opened at once, each at its own counter, by threads that share the key.
        std::string encryptAt(std::uint64_t at, std::string_view ad, std::string_view plaintext) const;
        void decryptInPlaceAt(std::uint64_t at, std::string_view ad, std::string& message) const;
    };

    struct SymmetricState {
        std::string ck;  // chaining key
        std::string h;   // handshake hash
        CipherState cipher;
    };

    struct Transport {
        CipherState send;
        CipherState receive;
        std::string handshakeHash;

        std::string encrypt(std::string_view plaintext) { return send.encrypt({}, plaintext); }
        std::string decrypt(std::string_view ciphertext) { return receive.decrypt({}, ciphertext); }
    };

    static constexpr std::string_view protocolName = "Noise_IK_25519_ChaChaPoly_SHA256";

    // An initiator needs the responder's static public key (32 raw bytes); without it its
    // first write fails with wrongState.
    NoiseIK(Role role, Crypto::X25519Key staticKey, std::optional<std::string> remoteStatic,
            std::string_view prologue);

    std::string writeMessage1(std::string_view payload);
    std::string readMessage1(std::string_view message);
    std::pair<std::string, Transport> writeMessage2(std::string_view payload);
    std::pair<std::string, Transport> readMessage2(std::string_view message);

    Role role;
    Crypto::X25519Key s;
    std::optional<Crypto::X25519Key> e;
    std::optional<std::string> rs;
    std::optional<std::string> re;
    SymmetricState symmetric;
    int step = 0;
    // Used as `e` instead of a fresh key when present; only tests set it.
    std::optional<Crypto::X25519Key> ephemeralForTest;

private:
    void mixHash(std::string_view data);
    void mixKey(std::string_view secret);
    std::string encryptAndHash(std::string_view plaintext);
    std::string decryptAndHash(std::string_view ciphertext);
    Transport split(bool initiator) const;
    Crypto::X25519Key ephemeral() const;
};

// The failure's name, as the channel shows it.
std::string_view failureText(NoiseIK::Failure failure);

}  // namespace Remote
