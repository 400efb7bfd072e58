#include "TermCore/Host/FittedFrames.hpp"

#include <gtest/gtest.h>

namespace fittedFramesTest {
namespace {

using Term::TermFrame;
using Term::TermMessage;
using Term::TermSessionInfo;

TermSessionInfo session(std::string id) {
    TermSessionInfo s;
    s.id = std::move(id);
    s.title = "zsh";
    s.cwd = "/home/owner/" + std::string(200, 'p');
    s.foreground = "vim";
    s.keep = "npm run " + std::string(200, 'k');
    s.lastCommand = "make " + std::string(200, 'l');
    return s;
}

void dropDetails(TermSessionInfo& s) {
    s.cwd.reset();
    s.foreground.reset();
    s.keep.reset();
    s.lastCommand.reset();
}

// The message a fitted frame carries, and its body's size.
std::pair<TermMessage, std::size_t> read(const std::string& encoded) {
    Term::TermFrameReader reader;
    auto frames = reader.feed(encoded);
    EXPECT_EQ(frames.size(), 1u);
    return {frames.empty() ? TermMessage{} : frames[0].message, encoded.size() - 4};
}

std::size_t bodyOf(const TermMessage& m) { return TermFrame::control(m).encoded().size() - 4; }

TEST(FittedFrames, AListGivesUpTheLastSessionsDetailsThenItsLastSessions) {
    TermMessage list = Term::controlMessage("sessions");
    list.sessions = std::vector{session("a"), session("b"), session("c")};
    const std::size_t whole = bodyOf(list);
    EXPECT_EQ(Term::fittedControlFrame(list, whole), TermFrame::control(list).encoded());

    // One session's details less is enough: only the last one's go.
    TermMessage lighter = list;
    dropDetails(lighter.sessions->at(2));
    auto [fitted, size] = read(Term::fittedControlFrame(list, whole - 1));
    EXPECT_EQ(fitted, lighter);
    EXPECT_LE(size, whole - 1);

    // With every detail gone and still too long, the last sessions go.
    TermMessage bare = lighter;
    for (auto& s : *bare.sessions) dropDetails(s);
    TermMessage two = bare;
    two.sessions->pop_back();
    struct Case {
        std::size_t limit;
        std::size_t kept;
    };
    for (const Case& c : {Case{bodyOf(bare), 3}, Case{bodyOf(bare) - 1, 2}, Case{bodyOf(two), 2}, Case{bodyOf(two) - 1, 1}}) {
        auto [message, body] = read(Term::fittedControlFrame(list, c.limit));
        ASSERT_TRUE(message.sessions) << c.limit;
        EXPECT_EQ(message.sessions->size(), c.kept) << c.limit;
        EXPECT_LE(body, c.limit);
        for (std::size_t i = 0; i < message.sessions->size(); ++i) EXPECT_EQ(message.sessions->at(i), bare.sessions->at(i));
    }
}

TEST(FittedFrames, AnyOtherAnswerTooLongSaysSo) {
    TermMessage echo = Term::controlMessage("error", "s1");
    echo.error = "unknown op " + std::string(5000, 'x');
    auto [said, size] = read(Term::fittedControlFrame(echo, 1000));
    EXPECT_EQ(said.op, "error");
    EXPECT_EQ(said.session, "s1");
    EXPECT_EQ(said.error, "the answer does not fit in one frame");
    EXPECT_LE(size, 1000u);

    // An id no output frame could carry is left out.
    echo.session = std::string(300, 'i');
    auto [unnamed, ignored] = read(Term::fittedControlFrame(echo, 1000));
    EXPECT_FALSE(unnamed.session);
    EXPECT_EQ(unnamed.error, "the answer does not fit in one frame");

    // An "attached" whose one session's id alone is too long.
    TermMessage attached = Term::controlMessage("attached", std::string(2000, 'i'));
    attached.sessions = std::vector{session(std::string(2000, 'i'))};
    auto [refused, body] = read(Term::fittedControlFrame(attached, 1000));
    EXPECT_EQ(refused.op, "error");
    EXPECT_LE(body, 1000u);
}

}  // namespace
}  // namespace fittedFramesTest
