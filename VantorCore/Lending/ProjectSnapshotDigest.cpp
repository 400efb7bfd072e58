#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"

#include <openssl/evp.h>

namespace Snapshot {

struct Sha256::Context {
    EVP_MD_CTX* ctx = nullptr;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->ctx = EVP_MD_CTX_new();
    if (context_->ctx == nullptr || EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1) {
        throw DigestError("cannot start a SHA-256 digest");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(const void* bytes, std::size_t count) {
    if (EVP_DigestUpdate(context_->ctx, bytes, count) != 1) throw DigestError("cannot feed the SHA-256 digest");
}

Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) != 1 || length != digest.size()) {
        throw DigestError("cannot finish the SHA-256 digest");
    }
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
    for (std::uint8_t byte : digest) out.push_back({digits[byte >> 4], digits[byte & 0x0f]});
    return out;
}
