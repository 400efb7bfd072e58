#pragma once
// The unit of the session host's byte stream: a control message, input for a session or
// output of a session, each behind a 4-byte big-endian body length.

#include "RemoteCore/HostProtocol/TermMessage.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Term {

struct TermFrame {
    enum class Kind : std::uint8_t { control = 1, input = 2, output = 3 };

    // The longest body a reader accepts.
    static constexpr std::size_t maxBody = 8'388'608;

    Kind kind = Kind::control;
    TermMessage message;  // control frames
    std::string session;  // input and output frames
    std::string bytes;    // input and output frames

    static TermFrame control(TermMessage message);
    static TermFrame input(std::string session, std::string bytes);
    static TermFrame output(std::string session, std::string bytes);

    // Length prefix and body. Input and output whose body would pass `maxBody` are
    // written as several frames of the same session, in order, that together carry the
    // bytes. The session id is cut to at most 255 bytes of whole UTF-8 characters. A
    // message that cannot be encoded is written as a body of the kind byte alone.
    std::string encoded() const;
    // The encoded form of an input or output frame, written straight from the bytes.
    static std::string encodedBytes(Kind kind, std::string_view session, std::string_view bytes);

    // One body (the bytes after a length prefix); absent when it is not a valid frame.
    static std::optional<TermFrame> decode(std::string_view body);

    bool operator==(const TermFrame& other) const;
};

// Cuts frames out of one byte stream. A length of 0 or above `TermFrame::maxBody`
// breaks the stream for good: `failed` is set and the buffer emptied. Bodies that do
// not decode are skipped. Input and output are gathered straight into their frame as
// their bytes come; the rest waits in `buffer` until whole. What an unfinished frame
// holds grows with the bytes that came, never to more than its length announces: a
// length alone reserves nothing.
struct TermFrameReader {
    std::string buffer;
    bool failed = false;

    // Appends `bytes` and returns the frames now complete, in stream order.
    std::vector<TermFrame> feed(std::string_view bytes);

    // The memory held for frames not yet complete, in bytes.
    std::size_t held() const;
    // Whether a frame has begun and not yet ended (a body being skipped included).
    bool midFrame() const;
    // How many frames have ended so far, those skipped included: a frame unfinished
    // after two calls with the same count is the same frame.
    std::uint64_t framesEnded() const { return ended_; }

private:
    // Cuts the frames wholly in `data` and starts gathering one whose head is in; answers
    // the bytes used.
    std::size_t cut(std::string_view data, std::vector<TermFrame>& frames);

    std::optional<TermFrame> partial_;  // input or output whose bytes are still coming
    std::size_t partialLeft_ = 0;
    std::size_t skipLeft_ = 0;  // the rest of a body that will not decode
    std::uint64_t ended_ = 0;
};

}  // namespace Term
