/*
 * Keeps the newest bytes in a string whose length never changes, writing and reading in two pieces
 * where they cross its end. An offset in the stream is `dropped_` plus the distance from `head_`.
 */
#include "TermCore/Gateway/OutputRing.hpp"

#include <algorithm>

namespace Term {

void OutputRing::append(std::string_view more) {
    const std::size_t capacity = bytes_.size();
    if (more.size() >= capacity) {
        // Only its last `capacity` bytes stay.
        dropped_ += size_ + (more.size() - capacity);
        more.remove_prefix(more.size() - capacity);
        bytes_.assign(more);
        head_ = 0;
        size_ = capacity;
        return;
    }
    // With capacity 8, head 6 and size 5, six more bytes push out three: head becomes 1, size 2,
    // and writing starts at 3, five bytes up to the end and one at 0.
    const std::size_t overflow = size_ + more.size() > capacity ? size_ + more.size() - capacity : 0;
    head_ = (head_ + overflow) % capacity;
    size_ -= overflow;
    dropped_ += overflow;
    std::size_t at = (head_ + size_) % capacity;
    const std::size_t first = std::min(more.size(), capacity - at);
    bytes_.replace(at, first, more.substr(0, first));
    bytes_.replace(0, more.size() - first, more.substr(first));
    size_ += more.size();
}

std::string OutputRing::read(std::uint64_t from, std::size_t count) const {
    // A reader that fell behind starts at the oldest kept byte; comparing its offset with
    // dropped() shows the gap.
    from = std::clamp(from, dropped_, total());
    const std::size_t skip = static_cast<std::size_t>(from - dropped_);
    const std::size_t length = std::min(count, size_ - skip);
    const std::size_t capacity = bytes_.size();
    const std::size_t start = (head_ + skip) % capacity;
    const std::size_t first = std::min(length, capacity - start);
    std::string out = bytes_.substr(start, first);
    out.append(bytes_, 0, length - first);
    return out;
}

}  // namespace Term
