/*
 * Checks that TermFrame encodes messages and terminal bytes into frames and that TermFrameReader
 * gets the same frames back from a stream cut anywhere. A frame is a four-byte big-endian length
 * and a body whose first byte is the kind: 1 for JSON control, 2 for input, 3 for output. Input
 * and output go on with one byte for the length of the session id, the id and the raw bytes. A
 * body that does not decode is passed over, while a bad length ends the stream for good. The
 * helpers frame bodies by hand, so tests can also send broken ones.
 */
#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include "VantorCore/Json/IsoDate.hpp"

#include <gtest/gtest.h>

namespace termFrameTest {
namespace {

using Term::TermFrame;
using Term::TermFrameReader;
using Term::TermMessage;

// Highest byte first: 14 becomes 00 00 00 0E, and 8,388,609 becomes 00 80 00 01.
std::string lengthPrefix(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 8) & 0xFF),
            static_cast<char>(n & 0xFF)};
}

// The length counts the body alone, without its own four bytes.
std::string withLength(const std::string& body) { return lengthPrefix(static_cast<std::uint32_t>(body.size())) + body; }

TermMessage message(std::string op, std::optional<std::string> session = std::nullopt) {
    TermMessage m;
    m.op = std::move(op);
    m.session = std::move(session);
    return m;
}

TermMessage listMessage() { return message("list"); }

TEST(TermFrame, RoundTripsEveryKindThroughTheReader) {
    TermMessage created = message("attached", "ab12cd34");
    created.cols = 80;
    created.rows = 24;
    created.title = "zsh";
    Term::TermSessionInfo info;
    info.id = "ab12cd34";
    info.title = "zsh";
    info.pid = 42;
    info.created = *IsoDate::parse("2025-03-01T09:30:00Z");
    info.cols = 80;
    info.rows = 24;
    info.clients = 1;
    info.foreground = "vim";
    created.sessions = std::vector{info};
    // The output holds a NUL, so its length is given: ESC, [, 0, m, NUL and x are 6 bytes. The
    // last frame is the smallest input, with neither id nor bytes.
    std::vector<TermFrame> frames = {TermFrame::control(created), TermFrame::input("ab12cd34", "ls\r"),
                                     TermFrame::output("ab12cd34", std::string("\x1b[0m\0x", 6)),
                                     TermFrame::input("", "")};
    std::string stream;
    for (const auto& f : frames) stream += f.encoded();

    TermFrameReader whole;
    EXPECT_EQ(whole.feed(stream), frames);
    EXPECT_TRUE(whole.buffer.empty());

    // One byte at a time: each frame comes out exactly once, with its last byte.
    TermFrameReader trickle;
    std::vector<TermFrame> got;
    std::size_t end = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        auto out = trickle.feed(stream.substr(i, 1));
        if (!out.empty()) {
            ASSERT_EQ(out.size(), 1u);
            // The offset just past the frame that is due next. After byte i the reader has seen i
            // + 1 bytes, so a frame that came early or late fails the comparison.
            end += frames[got.size()].encoded().size();
            EXPECT_EQ(i + 1, end);
            got.push_back(out[0]);
        }
    }
    EXPECT_EQ(got, frames);
}

TEST(TermFrame, WritesOnlyTheFieldsThatAreSet) {
    std::string encoded = TermFrame::control(listMessage()).encoded();
    // 14 is the kind byte plus the 13 bytes of the JSON text.
    EXPECT_EQ(encoded, lengthPrefix(14) + "\x01{\"op\":\"list\"}");
    std::string created = TermFrame::control(message("created", "a/b")).encoded();
    EXPECT_EQ(created.find("null"), std::string::npos);
    // decode takes a body, so the four length bytes are cut off first.
    auto back = TermFrame::decode(std::string_view(created).substr(4));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message.session, "a/b");
}

TEST(TermFrame, CutsLongSessionIdsAtWholeCharacters) {
    std::string id(200, 'x');
    while (id.size() < 300) id += "\xD0\xB6";  // "ж", two bytes: byte 255 falls inside one
    // The id's length travels in one byte, so 255 is the most it can have. After the 200 x's 55
    // bytes are left, which is 27 two-byte characters and half of another; the half must go, or
    // the id would no longer be UTF-8.
    auto back = TermFrameReader().feed(TermFrame::output(id, "data").encoded());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_LE(back[0].session.size(), 255u);
    EXPECT_EQ(back[0].session.size(), 254u);  // 200 + 27 whole characters
    EXPECT_EQ(id.compare(0, 254, back[0].session), 0);
    EXPECT_EQ(back[0].bytes, "data");
}

TEST(TermFrame, SkipsBodiesThatDoNotDecodeAndReadsOn) {
    const std::string good = TermFrame::control(listMessage()).encoded();
    struct Case {
        const char* what;
        std::string body;
    };
    // A body with a NUL is given its length, or it would end there. Some literals are split
    // because a hex escape takes in all hex digits that follow: "\x04abc" would be a single
    // escape. In the id that is not UTF-8, C3 opens a two-byte character and 28 cannot continue
    // it.
    const std::vector<Case> cases = {
        {"kind 0", std::string("\x00{}", 3)},
        {"kind 4", "\x04" "abc"},
        {"bad JSON", "\x01{\"op\":"},
        {"no op", "\x01{\"session\":\"x\"}"},
        {"op of the wrong type", "\x01{\"op\":3}"},
        {"id longer than the body", "\x02\x05" "ab"},
        {"input without id length", "\x02"},
        {"id not UTF-8", "\x03\x02\xC3\x28"},
        {"session info without pid", "\x01{\"op\":\"sessions\",\"sessions\":[{\"id\":\"a\",\"title\":\"t\","
                                       "\"created\":\"2025-03-01T09:30:00Z\",\"cols\":1,\"rows\":1,\"clients\":0}]}"},
        {"date with a fraction", "\x01{\"op\":\"sessions\",\"sessions\":[{\"id\":\"a\",\"title\":\"t\",\"pid\":1,"
                                 "\"created\":\"2025-03-01T09:30:00.5Z\",\"cols\":1,\"rows\":1,\"clients\":0}]}"},
    };
    for (const auto& c : cases) {
        TermFrameReader reader;
        // The good frame follows in the same feed, so it comes out only if the reader skipped
        // exactly the length that the bad body announced.
        auto frames = reader.feed(withLength(c.body) + good);
        EXPECT_FALSE(reader.failed) << c.what;
        ASSERT_EQ(frames.size(), 1u) << c.what;
        EXPECT_EQ(frames[0].message.op, "list") << c.what;
    }
    // The same session record with every required key reads.
    auto ok = TermFrame::decode("\x01{\"op\":\"sessions\",\"sessions\":[{\"id\":\"a\",\"title\":\"t\",\"pid\":1,"
                                "\"created\":\"2025-03-01T09:30:00Z\",\"cols\":1,\"rows\":1,\"clients\":0,\"x\":null}]}");
    // The record has no foreground and an unknown key "x", and neither keeps it from decoding.
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->message.sessions->at(0).pid, 1);
}

// Large input and output are gathered as their bytes come and bodies that do not decode
// are passed over: the frames are the same wherever the stream is cut.
TEST(TermFrame, ReadsTheSameFramesWhereverTheStreamIsCut) {
    std::string big(100'000, '\0');
    // 7 and 256 share no factor, so the bytes run through all 256 values before they repeat. NULs
    // and high bytes are covered, and a byte lost or doubled at a cut shows.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    const std::vector<TermFrame> expected = {TermFrame::input("job:1:in", big), TermFrame::control(listMessage()),
                                             TermFrame::output("", std::string(70'000, 'o')),
                                             TermFrame::input("\xC3\xA4", "")};
    std::string stream = expected[0].encoded() + expected[1].encoded();
    stream += withLength("\x03\x02\xC3\x28" + std::string(5'000, 'z'));  // an id that is not UTF-8
    stream += withLength(std::string("\x02\x09", 2) + std::string(3, 'a'));  // an id longer than the body
    stream += expected[2].encoded() + expected[3].encoded();
    // Cuts of 1 and 3 bytes split the length itself, 1,000 and 60,000 split the large bodies, and
    // the last size feeds the stream in one piece.
    for (std::size_t cut : {std::size_t(1), std::size_t(3), std::size_t(1'000), std::size_t(60'000), stream.size()}) {
        SCOPED_TRACE(cut);
        TermFrameReader reader;
        std::vector<TermFrame> frames;
        for (std::size_t at = 0; at < stream.size(); at += cut)
            for (TermFrame& f : reader.feed(std::string_view(stream).substr(at, cut))) frames.push_back(std::move(f));
        EXPECT_FALSE(reader.failed);
        EXPECT_TRUE(reader.buffer.empty());
        EXPECT_EQ(frames, expected);
    }
}

TEST(TermFrame, BadLengthsBreakTheStreamAndLongestIsWaitedFor) {
    const std::string good = TermFrame::control(listMessage()).encoded();
    // A body has at least its kind byte, so 0 is invalid; the other value is one byte more than 8
    // MiB.
    for (std::uint32_t bad : {0u, 8'388'609u}) {
        TermFrameReader reader;
        auto frames = reader.feed(good + lengthPrefix(bad) + "\x02\x00");
        EXPECT_TRUE(reader.failed);
        EXPECT_TRUE(reader.buffer.empty());
        EXPECT_EQ(frames.size(), 1u);  // decoded before the bad prefix, for the owner to discard
        // Failure is final: after a bad length nothing tells where the next frame begins, so even
        // a good one is not read.
        EXPECT_TRUE(reader.feed(good).empty());
    }
    TermFrameReader reader;
    // Exactly the longest body: kind, id length and a one-byte id take 3 bytes, and the filler
    // takes the rest.
    std::string body = std::string("\x03\x01s", 3) + std::string(TermFrame::maxBody - 3, 'z');
    std::string stream = withLength(body);
    EXPECT_TRUE(reader.feed(std::string_view(stream).substr(0, stream.size() - 1)).empty());
    auto frames = reader.feed(stream.substr(stream.size() - 1));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes.size(), TermFrame::maxBody - 3);
    EXPECT_FALSE(reader.failed);
}

// A peer that announces the longest frame and sends only part of it: what the reader
// holds follows what came, up to what the frame announced, and goes once the frame ends.
TEST(TermFrame, AnUnfinishedFrameHoldsWhatCameNotWhatItAnnounced) {
    const std::size_t chunk = 65'536;
    struct Case {
        const char* what;
        std::string head, tail;  // around the bytes of a body of the longest length
    };
    const std::vector<Case> cases = {
        {"input", std::string("\x02\x01s", 3), ""},
        {"control", "\x01{\"op\":\"hello\",\"client\":\"", "\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler brings the body to exactly maxBody bytes, and the tail closes the JSON, so
        // the control frame decodes once it is whole.
        const std::string stream =
            withLength(c.head + std::string(TermFrame::maxBody - c.head.size() - c.tail.size(), 'x') + c.tail);
        TermFrameReader reader;
        EXPECT_FALSE(reader.midFrame());
        const std::uint64_t ended = reader.framesEnded();
        EXPECT_TRUE(reader.feed(std::string_view(stream).substr(0, chunk)).empty());
        EXPECT_TRUE(reader.midFrame());
        EXPECT_LE(reader.held(), 8 * chunk) << "a length alone reserves no more than a first room";
        std::size_t at = chunk;
        // Stops with 1 to 65,536 bytes left, so the frame cannot end inside the loop and the feed
        // after it brings the last byte.
        for (; at + chunk < stream.size(); at += chunk) {
            EXPECT_TRUE(reader.feed(std::string_view(stream).substr(at, chunk)).empty());
            ASSERT_GE(reader.held(), at);
            // Room may double as bytes arrive. At the second chunk twice what came is 262,144, so
            // the floor of 524,288 applies; from the fifth chunk on the doubled amount is the
            // larger limit.
            ASSERT_LE(reader.held(), std::max(2 * (at + chunk), 8 * chunk)) << "grows with what came";
            ASSERT_LE(reader.held(), stream.size()) << "never past what the frame announced";
        }
        EXPECT_EQ(reader.framesEnded(), ended);
        auto frames = reader.feed(std::string_view(stream).substr(at));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_FALSE(reader.midFrame());
        EXPECT_EQ(reader.framesEnded(), ended + 1);
        EXPECT_LT(reader.held(), 1024u * 1024) << "the frame's memory goes with it";
        // The next small frame reads as before.
        EXPECT_EQ(reader.feed(TermFrame::control(listMessage()).encoded()).size(), 1u);
        EXPECT_EQ(reader.framesEnded(), ended + 2);
    }
    // A body being skipped is a frame under way too, and ends with its last byte.
    TermFrameReader reader;
    // The bad id shows within the first four bytes of the body, so after 100 bytes the reader is
    // already skipping and has no reason to keep any of them.
    const std::string skipped = withLength("\x03\x02\xC3\x28" + std::string(5'000, 'z'));
    reader.feed(std::string_view(skipped).substr(0, 100));
    EXPECT_TRUE(reader.midFrame());
    EXPECT_EQ(reader.held(), 0u);
    reader.feed(std::string_view(skipped).substr(100));
    EXPECT_FALSE(reader.midFrame());
    // A skipped body counts as an ended frame although feed returned nothing for it.
    EXPECT_EQ(reader.framesEnded(), 1u);
}

TEST(TermFrame, OutputLargerThanOneBodyGoesAsSeveralFrames) {
    // Kind, id length and "s1" take 4 bytes of each body, so one frame carries at most maxBody -
    // 4. Two full frames leave 13 bytes over, hence three frames.
    std::string bytes(TermFrame::maxBody * 2 + 5, 'q');
    // The one byte that differs, so that pieces joined in the wrong order do not compare equal.
    bytes[TermFrame::maxBody] = 'M';
    TermFrameReader reader;
    auto frames = reader.feed(TermFrame::output("s1", bytes).encoded());
    ASSERT_FALSE(reader.failed);
    ASSERT_EQ(frames.size(), 3u);
    std::string joined;
    for (const auto& f : frames) {
        EXPECT_EQ(f.session, "s1");
        EXPECT_LE(f.bytes.size() + 4, TermFrame::maxBody);
        joined += f.bytes;
    }
    EXPECT_EQ(joined, bytes);
}

}  // namespace
}  // namespace termFrameTest
