/*
 * Packs and unpacks raw deflate data held in memory, using zlib's streaming calls. Both directions
 * run the same loop: make room, offer a slice of input and output, then advance two counters by
 * what zlib really used, until it reports the end of the stream. The buffer grows ahead of the
 * data and is cut to the produced length at the end.
 */
#include "VantorCore/NetTrail/RawDeflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace RawDeflate {

namespace {

// zlib counts in 32-bit units: feed and drain it in slices it can take.
constexpr std::size_t slice = std::numeric_limits<uInt>::max() / 2;

}  // namespace

std::optional<std::string> inflate(std::string_view packed, std::size_t limit) {
    z_stream z{};
    // Negative window bits select raw deflate: no zlib header and no checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out;
    // Starts from a guess of four times the input, at least 4096 bytes but not above the limit;
    // 2000 packed bytes start with 8000.
    out.resize(std::min(limit, std::max<std::size_t>(packed.size() * 4, 4096)));
    std::size_t produced = 0;
    std::size_t consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (produced == out.size()) {
            // A stream still unfinished with `limit` bytes out ends up as none, not as a shortened
            // text.
            if (out.size() >= limit) break;
            out.resize(std::min(limit, out.size() * 2));
        }
        std::size_t inSlice = std::min(slice, packed.size() - consumed);
        std::size_t outSlice = std::min(slice, out.size() - produced);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + consumed));
        z.avail_in = static_cast<uInt>(inSlice);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(outSlice);
        status = ::inflate(&z, Z_NO_FLUSH);
        // avail_in and avail_out now hold what was left over, so the differences are the bytes
        // used.
        consumed += inSlice - z.avail_in;
        produced += outSlice - z.avail_out;
        if (status == Z_BUF_ERROR && z.avail_out != 0) break;  // the input ran out first
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

std::string deflate(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    std::string out;
    std::size_t consumed = 0;
    std::size_t produced = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // Keeps at least 65536 bytes free before each call, so deflate has room to go on.
        if (out.size() - produced < 65536) out.resize(std::max<std::size_t>(out.size() * 2, 65536 + produced));
        std::size_t inSlice = std::min(slice, bytes.size() - consumed);
        std::size_t outSlice = std::min(slice, out.size() - produced);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + consumed));
        z.avail_in = static_cast<uInt>(inSlice);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(outSlice);
        // Z_FINISH goes with the slice that reaches the end of the input, and stays on for further
        // turns until the output is flushed. Empty input finishes at once and still gives a valid
        // stream.
        bool last = consumed + inSlice == bytes.size();
        status = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += inSlice - z.avail_in;
        produced += outSlice - z.avail_out;
    }
    deflateEnd(&z);
    out.resize(produced);
    return out;
}

}  // namespace RawDeflate
