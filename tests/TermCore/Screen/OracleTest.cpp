// The engine against tmux: each fixture is fed to a tmux pane and to a mirror of the same
// size, whole and cut at every byte, and the two must show the same cells (character,
// colours, style flags), cursor and modes.

#include "OracleFixtures.hpp"
#include "ScreenGrid.hpp"
#include "TmuxPane.hpp"

#include "TermCore/Screen/ScreenMirror.hpp"

#include <gtest/gtest.h>

namespace oracleTest {
namespace {

// Cells tmux printed must match; past its last printed cell a row holds nothing it shows
// (tmux does not print a background erased past the last written cell).
void expectSameGrid(const std::vector<GridRow>& pane, const std::vector<GridRow>& mine, int cols,
                    const std::string& what) {
    ASSERT_EQ(pane.size(), mine.size()) << what;
    for (std::size_t r = 0; r < pane.size(); ++r) {
        for (int c = 0; c < cols; ++c) {
            GridCell ours = c < static_cast<int>(mine[r].size()) ? mine[r][c] : GridCell{};
            if (c < static_cast<int>(pane[r].size())) {
                ASSERT_EQ(pane[r][c], ours) << what << " row " << r << " column " << c;
            } else {
                Term::CellAttr shown = ours.attr;
                shown.bg = {};
                ASSERT_TRUE(ours.text == " " && shown == Term::CellAttr{})
                    << what << " row " << r << " column " << c << ": " << ours;
            }
        }
    }
}

void expectSameState(const PaneCapture& pane, const Term::ScreenMirror& mirror, bool screenOnly,
                     const std::string& what) {
    const Term::Terminal& t = mirror.terminal();
    const Term::TerminalModes& m = t.modes();
    std::map<std::string, long> mine = {
        {"cursor_x", t.wrapPending() ? t.cols() : t.cursorColumn()},
        {"cursor_y", t.cursorRow()},
        {"keypad_cursor_flag", m.applicationCursor},
        {"mouse_standard_flag", m.mouse == Term::MouseTracking::PressRelease},
        {"mouse_button_flag", m.mouse == Term::MouseTracking::ButtonMotion},
        {"mouse_all_flag", m.mouse == Term::MouseTracking::AnyMotion},
        {"mouse_sgr_flag", m.sgrMouse},
        {"alternate_on", t.alternateActive()},
        {"history_size", static_cast<long>(t.historySize())},
    };
    std::map<std::string, long> theirs = pane.fields;
    if (screenOnly) mine.erase("history_size"), theirs.erase("history_size");
    EXPECT_EQ(theirs, mine) << what;
}

class AgainstTmux : public ::testing::TestWithParam<OracleFixture> {};

TEST_P(AgainstTmux, WholeAndCutAtEveryByteShowWhatTmuxShows) {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps)";
    const OracleFixture& f = GetParam();
    PaneCapture pane = TmuxPane::capture(f.bytes, f.cols, f.rows);
    ASSERT_TRUE(pane.failure.empty()) << pane.failure;
    std::vector<GridRow> expected = gridFromCapture(pane.rows);
    auto compared = [&](std::vector<GridRow> grid) {
        if (f.screenOnly) grid.erase(grid.begin(), grid.end() - f.rows);
        return grid;
    };
    expected = compared(expected);

    Term::ScreenMirror whole(f.cols, f.rows, 10000);
    whole.feed(f.bytes);
    expectSameGrid(expected, compared(gridFromMirror(whole)), f.cols, "whole");
    expectSameState(pane, whole, f.screenOnly, "whole");

    for (std::size_t cut = 1; cut < f.bytes.size(); ++cut) {
        Term::ScreenMirror split(f.cols, f.rows, 10000);
        split.feed(std::string_view(f.bytes).substr(0, cut));
        split.feed(std::string_view(f.bytes).substr(cut));
        std::string what = "cut at " + std::to_string(cut);
        expectSameGrid(expected, compared(gridFromMirror(split)), f.cols, what);
        expectSameState(pane, split, f.screenOnly, what);
        if (::testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AgainstTmux, ::testing::ValuesIn(oracleFixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oracleTest
