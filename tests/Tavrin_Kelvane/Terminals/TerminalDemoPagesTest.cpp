// The demo pictures of terminal windows: four files of the pages' sizes, one measurement
// line per pane, the owner's frame setting untouched, and nothing written where nothing
// can be.

#include "SchemeWindows.hpp"

#include "Platform/Files.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/StandardErrorCapture.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalDemoPages.hpp"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace TerminalDemoPagesTest {
namespace {

TEST(TerminalDemo, TheWelcomeBoxIsFortyFourCellsBetweenItsBars) {
    for (const char* text : {"", " ✻ Welcome to Claude Code", "   cwd: ~/Developer/tavrin-kelvane",
                             "a line far longer than the forty-four cells the box has room for"}) {
        const QString line = QString::fromStdString(TerminalDemo::boxLine(text));
        QString plain = line;
        plain.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
        ASSERT_TRUE(plain.endsWith(QStringLiteral("│\r\n"))) << text;
        EXPECT_EQ(plain.toUcs4().size(), 1 + 44 + 1 + 2) << text;
        EXPECT_TRUE(line.startsWith(QStringLiteral("\x1b[38;5;209m│\x1b[0m")));
    }
}

TEST(TerminalDemo, WritesFourPagesOfTheirSizesAndMeasuresEveryPane) {
    SchemeWindows w;
    TestFolder out;
    const std::optional<DefaultsValue> before = w.defaults().object("terminalFrames");
    std::string lines;
    {
        StandardErrorCapture err;
        TerminalDemoWindows kept = renderTerminalPages(*w.terminals, out.path());
        // Each demo window is closed once its picture is taken.
        EXPECT_TRUE(kept.windows().empty());
        lines = err.text();
    }
    const struct {
        const char* file;
        QSize size;
    } pages[] = {{"terminal.png", {760, 480}},
                 {"terminal-split.png", {1100, 620}},
                 {"terminal-split-light.png", {1100, 620}},
                 {"terminal-split-plain.png", {1100, 620}}};
    for (const auto& page : pages) {
        QImage image(QString::fromStdString((out / page.file).string()));
        ASSERT_FALSE(image.isNull()) << page.file;
        EXPECT_EQ(image.size() / image.devicePixelRatio(), page.size) << page.file;
        image.save(rendersFolder() + "/demo-" + page.file);
    }
    const QStringList measured = QString::fromStdString(lines).split('\n').filter(QRegularExpression(QStringLiteral("^render-term: ")));
    ASSERT_EQ(measured.size(), 10) << lines;
    const QRegularExpression form(QStringLiteral(
        R"(^render-term: terminal(-split(-light|-plain)?)?\.png frame \(\d+, \d+, \d+, \d+\) cols \d+ rows \d+ optimal \(-?\d+, -?\d+\) cursor \(\d+, \d+\)$)"));
    for (const QString& l : measured) EXPECT_TRUE(form.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(w.defaults().object("terminalFrames"), before);
    EXPECT_EQ(w.terminals->framesOverride(), std::nullopt);
}

TEST(TerminalDemo, AFolderThatCannotBeWrittenGetsNoFileAndTheLinesAllTheSame) {
    SchemeWindows w;
    TestFolder out;
    ASSERT_TRUE(Files::writeAtomically(out / "file", "x"));
    std::string lines;
    {
        StandardErrorCapture err;
        TerminalDemoWindows kept = renderTerminalPages(*w.terminals, out / "file");
        lines = err.text();
    }
    EXPECT_FALSE(std::filesystem::exists(out / "file" / "terminal.png"));
    EXPECT_EQ(QString::fromStdString(lines).count(QStringLiteral("render-term: ")), 10);
}

}  // namespace
}  // namespace TerminalDemoPagesTest
