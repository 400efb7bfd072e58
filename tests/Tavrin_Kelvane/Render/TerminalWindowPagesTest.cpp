// The terminal windows' pictures in a run: all four drawn at the first page, counted as
// the run's, earlier files replaced, no session host asked; a file name of no terminal page is not built.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/RenderTerminals.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/StandardErrorCapture.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TerminalWindowPages, TheFirstPageDrawsAllFourAndTheRunCountsThem) {
    RenderFixture f;
    // Their sizes are the terminal windows' own to check.
    const char* pages[] = {"terminal.png", "terminal-split.png", "terminal-split-light.png", "terminal-split-plain.png"};
    // A picture of an earlier run in the folder is replaced.
    ASSERT_TRUE(f.run->writePNG(QImage(4, 4, QImage::Format_ARGB32), "terminal-split.png"));
    std::string lines;
    {
        StandardErrorCapture err;
        for (const char* page : pages) EXPECT_EQ(Render::terminalWindowPages(*f.run, page), Render::Outcome::drawn);
        lines = err.text();
    }
    for (const char* page : pages) {
        EXPECT_GT(f.image(page).width(), 700) << page;
        EXPECT_TRUE(f.run->wrote(page)) << page;
    }
    // The picture of the earlier run was replaced.
    EXPECT_EQ(f.image("terminal-split.png").size(), QSize(1100, 620));
    f.image("terminal-split.png").save(rendersFolder() + "/render-terminal-split-light.png");
    EXPECT_EQ(QString::fromStdString(lines).count(QStringLiteral("render-term: ")), 10);
    EXPECT_GE(f.run->waited(), 3.0);
    EXPECT_EQ(Render::terminalWindowPages(*f.run, "terminal-hub.png"), Render::Outcome::notBuilt);
    // No session host was asked, let alone started.
    Terminals& terminals = Render::renderTerminals(*f.run).terminals();
    EXPECT_FALSE(terminals.connected());
    EXPECT_FALSE(terminals.hostAnswers());
    EXPECT_TRUE(terminals.sessions().empty());
}

TEST(TerminalWindowPages, PicturesThatCannotBeWrittenAreNotCounted) {
    RenderFixture f;
    std::filesystem::create_directories(f.file("terminal.png"));  // a folder where the file would go
    EXPECT_EQ(Render::terminalWindowPages(*f.run, "terminal.png"), Render::Outcome::drawn);
    EXPECT_FALSE(f.run->wrote("terminal.png"));
    EXPECT_TRUE(f.run->wrote("terminal-split-plain.png"));
}

}  // namespace
