/*
 * Wraps the Crypto hasher so that callers meet only DigestError, whichever step fails. A hasher is
 * constructed, fed by any number of update calls and closed by one finish; sha256Hex runs that
 * whole sequence for bytes already in memory and joins the pairs from hexString.
 */
#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"

#include "Platform/Signatures.hpp"

#include <algorithm>

namespace Snapshot {

// Crypto's digest, its failures told as this digest's own.
struct Sha256::Context {
    Crypto::Sha256 hash;
};

Sha256::Sha256() {
    try {
        context_ = std::make_unique<Context>();
    } catch (const Crypto::CryptoError& error) {
        throw DigestError(std::string("cannot start a SHA-256 digest: ") + error.what());
    }
}

// Defined here because unique_ptr can delete a Context only where that type is complete.
Sha256::~Sha256() = default;

void Sha256::update(const void* bytes, std::size_t count) {
    try {
        context_->hash.add(std::string_view(static_cast<const char*>(bytes), count));
    } catch (const Crypto::CryptoError& error) {
        throw DigestError(std::string("cannot feed the SHA-256 digest: ") + error.what());
    }
}

Digest Sha256::finish() {
    std::string bytes;
    try {
        bytes = context_->hash.digest();
    } catch (const Crypto::CryptoError& error) {
        throw DigestError(std::string("cannot finish the SHA-256 digest: ") + error.what());
    }
    Digest digest{};
    // Checked before the copy, which would otherwise run past the fixed array on a longer result.
    if (bytes.size() != digest.size()) throw DigestError("cannot finish the SHA-256 digest");
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return digest;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hasher;
    hasher.update(bytes.data(), bytes.size());
    std::string out;
    for (const std::string& pair : hexString(hasher.finish())) out += pair;
    return out;
}

}  // namespace Snapshot

std::vector<std::string> hexString(const Snapshot::Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> out;
    out.reserve(digest.size());
    // The high half comes first: 0xa7 gives digits[10] and digits[7], so "a7".
    for (std::uint8_t byte : digest) out.push_back({digits[byte >> 4], digits[byte & 0x0f]});
    return out;
}
