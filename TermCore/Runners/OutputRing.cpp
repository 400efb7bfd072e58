#include "TermCore/Runners/OutputRing.hpp"

#include <algorithm>

void OutputRing::append(std::string_view bytes) {
    data_ += bytes;
    total_ += static_cast<std::int64_t>(bytes.size());
    if (data_.size() > cutAbove) data_.erase(0, data_.size() - keptBytes);
}

OutputRing::Since OutputRing::since(std::int64_t offset) const {
    const std::int64_t first = total_ - static_cast<std::int64_t>(data_.size());
    const std::int64_t from = std::max<std::int64_t>(offset, 0);
    Since out;
    out.skipped = std::max<std::int64_t>(first - from, 0);
    const std::int64_t start = std::max(from, first);
    if (start < total_) out.bytes = data_.substr(static_cast<std::size_t>(start - first));
    return out;
}
