#pragma once
// Cuts the bytes of a pipe into lines at each line feed. A line longer than its limit is
// dropped whole, up to and including its line feed, so one runaway writer cannot make the
// reader hold unbounded memory; a partial line at the end is never handed on.

#include <cstddef>
#include <string>
#include <string_view>

class NetTrailLines {
public:
    // Message lines from the collector, and command lines to it.
    static constexpr std::size_t messageLimit = 1 << 20;
    static constexpr std::size_t commandLimit = 64 << 10;

    explicit NetTrailLines(std::size_t limit) : limit_(limit) {}

    // Hands each complete line (without its line feed) to `line`, in order.
    template <class Line> void feed(std::string_view bytes, Line&& line) {
        while (!bytes.empty()) {
            std::size_t feedAt = bytes.find('\n');
            std::string_view part = bytes.substr(0, feedAt);
            if (!dropping_) {
                if (buffer_.size() + part.size() > limit_) {
                    buffer_.clear();
                    dropping_ = true;
                } else {
                    buffer_.append(part);
                }
            }
            if (feedAt == std::string_view::npos) return;
            if (!dropping_) line(std::string_view(buffer_));
            buffer_.clear();
            dropping_ = false;
            bytes.remove_prefix(feedAt + 1);
        }
    }

private:
    std::size_t limit_;
    std::string buffer_;
    bool dropping_ = false;
};
