#pragma once
// SHA-256 digests as the project snapshot writes them: 64 lower-case hexadecimal
// digits. The same digest names the too-big memory's entries and checks downloads.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Snapshot {

using Digest = std::array<std::uint8_t, 32>;

// The hashing library failed: it could not be loaded, or ran out of memory.
struct DigestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A SHA-256 computation fed in pieces, so a large file never has to be held whole.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* bytes, std::size_t count);
    // The digest of everything fed; the hasher is spent afterwards.
    Digest finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace Snapshot

// The digest's 32 bytes as 32 texts of two lower-case hexadecimal digits, in byte
// order; joined without a separator they are the usual 64-digit form.
std::vector<std::string> hexString(const Snapshot::Digest& digest);
