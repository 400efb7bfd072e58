/*
 * Runs the two-message Noise IK handshake, in which the initiator knows the responder's static key
 * beforehand, and ends with one transport key per direction. The initiator calls writeMessage1
 * then readMessage2, the responder readMessage1 then writeMessage2; `step` turns down calls out of
 * order. Both sides must feed the same bytes in the same order into the running hash `h` and the
 * chaining key `ck`. Since `h` is the associated data of every sealed handshake part, any
 * difference between the two sides shows as a failed decrypt.
 */
#include "RemoteCore/NoiseIK.hpp"

#include <limits>

namespace Remote {

namespace {

// Reserved by Noise and refused for sealing and opening, so the counter can never wrap round to a
// used value.
constexpr std::uint64_t lastNonce = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t keySize = 32;
constexpr std::size_t tagSize = 16;

// HKDF with two outputs, as the framework defines it over HMAC-SHA256.
std::pair<std::string, std::string> hkdf(std::string_view chainingKey, std::string_view input) {
    // The chaining key is the HMAC key and the secret its input. The second output also covers the
    // first, so swapping the two lines or the bytes 1 and 2 breaks agreement with the peer.
    std::string temp = Crypto::hmacSha256(chainingKey, input);
    std::string out1 = Crypto::hmacSha256(temp, "\x01");
    std::string out2 = Crypto::hmacSha256(temp, out1 + '\x02');
    return {std::move(out1), std::move(out2)};
}

}  // namespace

std::string_view failureText(NoiseIK::Failure failure) {
    switch (failure) {
    case NoiseIK::Failure::badMessage: return "badMessage";
    case NoiseIK::Failure::decrypt: return "decrypt";
    case NoiseIK::Failure::wrongState: return "wrongState";
    }
    return "wrongState";
}

NoiseIK::Error::Error(Failure failure) : std::runtime_error(std::string(failureText(failure))), failure(failure) {}

std::string NoiseIK::CipherState::nonce(std::uint64_t n) {
    // Four zero bytes, then the counter in little-endian order: for n = 258 (0x0102), byte 4 is
    // 0x02 and byte 5 is 0x01.
    std::string bytes(12, '\0');
    for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return bytes;
}

std::string NoiseIK::CipherState::encrypt(std::string_view ad, std::string_view plaintext) {
    std::string sealed = encryptAt(n, ad, plaintext);
    // Before the first mixKey there is no key: text passes through unsealed and the counter stays
    // put.
    if (key) ++n;
    return sealed;
}

// Leaves `n` alone, so a caller that counts positions itself must not use one twice under the same
// key.
std::string NoiseIK::CipherState::encryptAt(std::uint64_t at, std::string_view ad, std::string_view plaintext) const {
    if (!key) return std::string(plaintext);
    if (at == lastNonce) throw Error(Failure::wrongState);
    return Crypto::seal(*key, nonce(at), ad, plaintext);
}

std::string NoiseIK::CipherState::decrypt(std::string_view ad, std::string_view ciphertext) {
    if (!key) return std::string(ciphertext);
    if (ciphertext.size() < tagSize || n == lastNonce) throw Error(Failure::decrypt);
    std::optional<std::string> plain = Crypto::open(*key, nonce(n), ad, ciphertext);
    if (!plain) throw Error(Failure::decrypt);
    // Advances only after a successful open, so a rejected message does not put the counter out of
    // step with the sender.
    ++n;
    return std::move(*plain);
}

void NoiseIK::CipherState::decryptInPlace(std::string_view ad, std::string& message) {
    decryptInPlaceAt(n, ad, message);
    if (key) ++n;
}

void NoiseIK::CipherState::decryptInPlaceAt(std::uint64_t at, std::string_view ad, std::string& message) const {
    if (!key) return;
    if (message.size() < tagSize || at == lastNonce) {
        // Emptied so that unopened bytes cannot be taken for plaintext.
        message.clear();
        throw Error(Failure::decrypt);
    }
    if (!Crypto::openInPlace(*key, nonce(at), ad, message)) throw Error(Failure::decrypt);
}

NoiseIK::NoiseIK(Role role, Crypto::X25519Key staticKey, std::optional<std::string> remoteStatic,
                 std::string_view prologue)
    : role(role), s(std::move(staticKey)), rs(std::move(remoteStatic)) {
    // The name is exactly 32 bytes, so it is the initial hash itself.
    symmetric.h = std::string(protocolName);
    symmetric.ck = symmetric.h;
    mixHash(prologue);
    // Both sides hash the responder's static key here: the responder its own, the initiator the
    // one it expects.
    if (role == Role::responder) {
        mixHash(s.publicKey());
    } else if (rs) {
        mixHash(*rs);
    }
}

void NoiseIK::mixHash(std::string_view data) {
    std::string joined = symmetric.h;
    joined.append(data);
    symmetric.h = Crypto::sha256(joined);
}

void NoiseIK::mixKey(std::string_view secret) {
    auto [ck, k] = hkdf(symmetric.ck, secret);
    symmetric.ck = std::move(ck);
    symmetric.cipher.key = std::move(k);
    // A new key starts its own nonce sequence, so the count returns to 0 with each one.
    symmetric.cipher.n = 0;
}

std::string NoiseIK::encryptAndHash(std::string_view plaintext) {
    std::string c = symmetric.cipher.encrypt(symmetric.h, plaintext);
    mixHash(c);
    return c;
}

std::string NoiseIK::decryptAndHash(std::string_view ciphertext) {
    std::string p = symmetric.cipher.decrypt(symmetric.h, ciphertext);
    // The ciphertext is hashed, not the plaintext, to match what encryptAndHash mixed in; and only
    // after opening, which needs the earlier hash.
    mixHash(ciphertext);
    return p;
}

NoiseIK::Transport NoiseIK::split(bool initiator) const {
    auto [k1, k2] = hkdf(symmetric.ck, {});
    Transport t;
    // The first key serves initiator to responder on both sides, so one side's send key is the
    // other's receive key.
    t.send.key = initiator ? k1 : k2;
    t.receive.key = initiator ? k2 : k1;
    t.handshakeHash = symmetric.h;
    return t;
}

Crypto::X25519Key NoiseIK::ephemeral() const { return ephemeralForTest ? *ephemeralForTest : Crypto::X25519Key::generate(); }

std::string NoiseIK::writeMessage1(std::string_view payload) {
    if (role != Role::initiator || step != 0 || !rs) throw Error(Failure::wrongState);
    e = ephemeral();
    std::string message = e->publicKey();
    mixHash(e->publicKey());
    mixKey(e->agree(*rs));
    // The initiator's static key travels sealed under the secret shared with the responder's
    // static key.
    message += encryptAndHash(s.publicKey());
    mixKey(s.agree(*rs));
    message += encryptAndHash(payload);
    step = 1;
    return message;
}

std::string NoiseIK::readMessage1(std::string_view message) {
    // The least size is 32 for the ephemeral key, 48 for the sealed static key (32 + 16 tag) and
    // 16 for the tag of an empty payload. A throw further down leaves `h` and `ck` already
    // changed, so the same object cannot retry.
    if (role != Role::responder || step != 0 || message.size() < 96) throw Error(Failure::badMessage);
    re = std::string(message.substr(0, keySize));
    mixHash(*re);
    mixKey(s.agree(*re));
    rs = decryptAndHash(message.substr(32, 48));
    mixKey(s.agree(*rs));
    std::string payload = decryptAndHash(message.substr(80));
    step = 1;
    return payload;
}

std::pair<std::string, NoiseIK::Transport> NoiseIK::writeMessage2(std::string_view payload) {
    if (role != Role::responder || step != 1 || !re || !rs) throw Error(Failure::wrongState);
    e = ephemeral();
    std::string message = e->publicKey();
    mixHash(e->publicKey());
    mixKey(e->agree(*re));
    // The order of these two agreements must match readMessage2, which mixes the same secrets from
    // its own private keys.
    mixKey(e->agree(*rs));
    message += encryptAndHash(payload);
    step = 2;
    return {std::move(message), split(false)};
}

std::pair<std::string, NoiseIK::Transport> NoiseIK::readMessage2(std::string_view message) {
    // 48 is the 32-byte ephemeral key plus the tag of an empty payload.
    if (role != Role::initiator || step != 1 || !e || message.size() < 48) throw Error(Failure::badMessage);
    re = std::string(message.substr(0, keySize));
    mixHash(*re);
    mixKey(e->agree(*re));
    mixKey(s.agree(*re));
    std::string payload = decryptAndHash(message.substr(32));
    step = 2;
    return {std::move(payload), split(true)};
}

}  // namespace Remote
