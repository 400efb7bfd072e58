// A pane acting on its output: the profile's triggers and their actions, the pane's own
// escape commands, and the screen replayed at an attach, which is shown and acted on no
// second time.

#include "PaneFixture.hpp"

#include "Tavrin_Kelvane/Terminals/PanePrivateCommand.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace PaneTriggersTest {
namespace {

TerminalTrigger trigger(std::string id, std::string pattern, std::string action, std::string parameter = "") {
    return TerminalTrigger{std::move(id), std::move(pattern), std::move(action), std::move(parameter), true};
}

// A pane whose notices and requests for attention the test keeps.
struct ActingPane : PaneFixture {
    std::vector<std::pair<std::string, std::string>> notices;
    std::vector<int> alerts;
    ActingPane() {
        pane->hostTitle = "zsh";
        pane->links.notice = [this](const std::string& title, const std::string& body) { notices.emplace_back(title, body); };
        pane->links.alert = [this](int ms) { alerts.push_back(ms); };
    }
};

TEST(PaneTriggers, ActionsNotifyAskForAttentionAndTypeIntoTheirOwnSession) {
    ActingPane f;
    f.pane->setTriggers({trigger("e", "error", "notify"), trigger("w", "warn", "notify", "Предупреждение"),
                         trigger("a", "error", "attention"), trigger("s", "^ready$", "send", "go")});
    // Typing goes to every pane of the window, the trigger's text to its own session only.
    std::string elsewhere;
    HostTerminalView other;
    other.session = "S2";
    f.pane->links.broadcastPanes = [&]() -> std::optional<std::vector<HostTerminalView*>> {
        return std::vector<HostTerminalView*>{f.pane.get(), &other};
    };
    f.pane->links.input = [&](const std::string& session, std::string_view bytes) {
        (session == "S1" ? f.sent : elsewhere).append(bytes);
    };

    f.output("\x1b[31merror: x\x1b[0m\r\n");
    f.output("\x1b[31merror: x\x1b[0m\r\n");  // within the second: nothing more
    f.output("warn: disk\r\nready\r\n");
    using Notice = std::pair<std::string, std::string>;
    EXPECT_EQ(f.notices, (std::vector<Notice>{{"zsh", "error: x"}, {"zsh", "Предупреждение"}}));
    EXPECT_EQ(f.alerts, std::vector<int>{HostTerminalView::attentionMoment});
    EXPECT_EQ(f.sent, "go\r");
    EXPECT_EQ(elsewhere, "");
}

TEST(PaneTriggers, TheReplayedScreenFiresNothingAndWhatFollowsIt) {
    ActingPane f;
    f.pane->setTriggers({trigger("e", "error", "notify")});
    // An old error, a command that ended long ago, a request for attention and for the
    // keyboard: all of them replayed at an attach.
    std::string replay = "error: old\r\n\x1b]133;A\x07$ make\r\n\x1b]133;C\x07\x1b]1337;RequestAttention=yes\x07"
                         "\x1b]1337;StealFocus\x07";
    std::string rest = "\x1b]133;D;1\x07" "error: r\r\n";  // the rest of it, in the next frame
    f.pane->replayFollows(replay.size() + rest.size());
    f.output(replay);
    ASSERT_EQ(f.pane->marks.marks().size(), 1u);
    const_cast<PaneMark&>(f.pane->marks.marks().back()).started.value() -= 60;
    f.output(rest);
    EXPECT_TRUE(f.notices.empty());
    EXPECT_TRUE(f.alerts.empty());
    EXPECT_FALSE(f.pane->attentionRequested());
    // The prompt mark made during the replay still counts; what comes after it fires.
    EXPECT_EQ(f.pane->marks.marks().back().exitCode, 1);
    f.output("error: new\r\n");
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].second, "error: new");
}

TEST(PaneTriggers, PrivateCommandsReadAsATable) {
    struct Case {
        const char* payload;
        PanePrivateCommand::Kind kind;
        std::string value;
        std::optional<Term::CursorShape> shape;
    };
    using K = PanePrivateCommand::Kind;
    const Case cases[] = {
        {"SetMark", K::setMark, "", std::nullopt},
        {"CurrentDir=/tmp/a%20b", K::currentDir, "/tmp/a%20b", std::nullopt},
        {"SetBadgeFormat=0LHQuNC7", K::badgeFormat, "бил", std::nullopt},
        {"SetBadgeFormat=not base64!", K::badgeFormat, "", std::nullopt},
        {"SetBadgeFormat=/w==", K::badgeFormat, "", std::nullopt},  // 0xFF is not UTF-8
        {"RequestAttention=once", K::requestAttention, "once", std::nullopt},
        {"RequestAttention", K::requestAttention, "", std::nullopt},
        {"StealFocus", K::stealFocus, "", std::nullopt},
        {"ClearScrollback", K::clearScrollback, "", std::nullopt},
        {"CursorShape=1", K::cursorShape, "", Term::CursorShape::BlinkingBar},
        {"CursorShape=+2", K::cursorShape, "", Term::CursorShape::BlinkingUnderline},
        {"CursorShape=0", K::cursorShape, "", Term::CursorShape::BlinkingBlock},
        {"CursorShape=3", K::cursorShape, "", std::nullopt},
        {"CursorShape=x", K::cursorShape, "", std::nullopt},
        {"setmark", K::none, "", std::nullopt},  // keys are compared exactly
        {"File=inline=1:AAAA", K::none, "", std::nullopt},
    };
    for (const Case& c : cases) {
        PanePrivateCommand read = PanePrivateCommand::read(c.payload);
        EXPECT_EQ(read.kind, c.kind) << c.payload;
        EXPECT_EQ(read.value, c.value) << c.payload;
        EXPECT_EQ(read.shape, c.shape) << c.payload;
    }
}

TEST(PaneTriggers, PrivateCommandsActOnThePane) {
    ActingPane f;
    QSignalSpy folder(f.pane.get(), &HostTerminalView::folderChanged);
    f.output("\x1b]1337;SetBadgeFormat=0LHQuNC7\x07");
    EXPECT_EQ(f.pane->badgeFormat, "бил");
    f.output("\x1b]1337;SetBadgeFormat=%%%\x07");
    EXPECT_EQ(f.pane->badgeFormat, "");

    f.output("\x1b]1337;CurrentDir=/srv/site\x07");
    EXPECT_EQ(f.pane->cwd, "/srv/site");
    EXPECT_EQ(folder.size(), 1);

    Term::CursorShape before = f.pane->cursorShape();
    f.output("\x1b]1337;CursorShape=3\x07");
    EXPECT_EQ(f.pane->cursorShape(), before);
    f.output("\x1b]1337;CursorShape=1\x07");
    EXPECT_EQ(f.pane->cursorShape(), Term::CursorShape::BlinkingBar);

    // Marks survive the clearing, nothing goes to the session, and the screen is empty.
    f.output("line one\r\n\x1b]1337;SetMark\x07\x1b]133;A\x07$ ");
    ASSERT_EQ(f.pane->marks.marks().size(), 2u);
    f.sent.clear();
    f.output("\x1b]1337;ClearScrollback\x07");
    EXPECT_EQ(f.pane->marks.marks().size(), 2u);
    EXPECT_EQ(f.sent, "");
    EXPECT_EQ(f.pane->terminal().lineText(f.pane->terminal().topRow()), "");

    // "no" with nothing open does nothing; two requests leave one open; "once" is a moment.
    f.output("\x1b]1337;RequestAttention=no\x07");
    EXPECT_TRUE(f.alerts.empty());
    f.output("\x1b]1337;RequestAttention=yes\x07\x1b]1337;RequestAttention\x07");
    EXPECT_EQ(f.alerts, (std::vector<int>{0, 0}));
    EXPECT_TRUE(f.pane->attentionRequested());
    f.output("\x1b]1337;RequestAttention=no\x07");
    EXPECT_FALSE(f.pane->attentionRequested());
    f.output("\x1b]1337;RequestAttention=once\x07");
    EXPECT_EQ(f.alerts.back(), HostTerminalView::attentionMoment);
    EXPECT_FALSE(f.pane->attentionRequested());
}

}  // namespace
}  // namespace PaneTriggersTest
