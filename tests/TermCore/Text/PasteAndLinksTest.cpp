// Pasting text and opening links: pasted text can only type, links to programs are only
// shown, another machine's folder is not taken for this one's.

#include "TermCore/Text/PasteText.hpp"
#include "TermCore/Text/TerminalLinks.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pasteAndLinksTest {
namespace {

namespace fs = std::filesystem;
using TerminalText::LinkTarget;

// A line feed and a CRLF pair each become one carriage return, the byte the Return key sends.
// Control bytes are dropped but the characters after them stay, so ESC [31m leaves "[31m" as
// harmless-looking text to be typed.
TEST(TerminalPaste, TextOnlyTypes) {
    struct Case {
        const char* name;
        std::string text;
        bool bracketed;
        std::string bytes;
    };
    // With bracketing on, the only whole ESC[200~ and ESC[201~ in the result are the pair put
    // around the text: a pasted ESC[201~ loses its ESC and becomes "[201~". The literal for the
    // one-byte CSI (U+009B, two bytes in UTF-8) is split because a hex escape would otherwise take
    // the following 2 as its own digit.
    const Case cases[] = {
        {"line breaks are Return", "ls\nmake\r\nrun", false, "ls\rmake\rrun"},
        {"a lone CR stays", "a\rb", false, "a\rb"},
        {"ESC is removed", "echo \x1b[31mred", false, "echo [31mred"},
        {"the one-byte CSI is removed", "a\xc2\x9b" "2Jb", false, "a2Jb"},
        {"bracketed", "one\ntwo", true, "\x1b[200~one\rtwo\x1b[201~"},
        {"a pasted end of bracket does not end it", "x\x1b[201~rm -rf ~\n", true, "\x1b[200~x[201~rm -rf ~\r\x1b[201~"},
        {"UTF-8 passes", "привет 漢字", false, "привет 漢字"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText::pasteBytes(c.text, c.bracketed), c.bytes) << c.name;
}

TEST(TerminalLinks, AddressesOpenProgramsAreOnlyShown) {
    TestFolder folder;
    const std::string root = folder.path().string();
    fs::create_directories(folder / "src");
    std::ofstream(folder / "src/notes.txt") << "n";
    std::ofstream(folder / "run.sh") << "#!/bin/sh\n";
    // The execute permission is what separates run.sh from notes.txt, which is opened. The two
    // desktop entries have no such permission and are still only revealed, whatever the case of
    // the ending.
    fs::permissions(folder / "run.sh", fs::perms::owner_all);
    std::ofstream(folder / "app.desktop") << "[Desktop Entry]\n";
    std::ofstream(folder / "APP.DESKTOP") << "[Desktop Entry]\n";
    struct Case {
        std::string text;
        LinkTarget target;
    };
    // An empty target means the text is no link: a foreign host, a scheme that is not accepted, or
    // a file that does not exist. Relative names are looked up under root, and a position such as
    // ":12:3" is dropped from the result.
    const Case cases[] = {
        {"https://example.org/x?y=1", {LinkTarget::OpenAddress, "https://example.org/x?y=1"}},
        {"HTTP://example.org", {LinkTarget::OpenAddress, "HTTP://example.org"}},
        {"mailto:someone@example.org", {LinkTarget::OpenAddress, "mailto:someone@example.org"}},
        {"src/notes.txt:12:3", {LinkTarget::OpenFile, root + "/src/notes.txt"}},
        {"file://" + root + "/src/notes.txt", {LinkTarget::OpenFile, root + "/src/notes.txt"}},
        {"file://localhost" + root + "/src/notes.txt", {LinkTarget::OpenFile, root + "/src/notes.txt"}},
        {"run.sh", {LinkTarget::RevealFile, root + "/run.sh"}},
        {"file://" + root + "/run.sh", {LinkTarget::RevealFile, root + "/run.sh"}},
        {"file://" + root + "/app.desktop", {LinkTarget::RevealFile, root + "/app.desktop"}},
        {"APP.DESKTOP", {LinkTarget::RevealFile, root + "/APP.DESKTOP"}},
        {"file://elsewhere" + root + "/src/notes.txt", {}},
        {"javascript:alert(1)", {}},
        {"ssh://host", {}},
        {"missing.txt", {}},
        {"file://" + root + "/missing", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText::linkTarget(c.text, root, "thisbox"), c.target) << c.text;
}

// A report counts only as a file URL whose host is empty, localhost or this machine's name in any
// letter case. The path is percent-decoded, so "my%20dir" gives "my dir"; a cut-off escape, an
// encoded NUL or a missing path gives no folder.
TEST(TerminalLinks, ReportedFolderOfThisMachineOnly) {
    struct Case {
        std::string report;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"file:///home/u/src", "/home/u/src"},
        {"file://thisbox/home/u/my%20dir", "/home/u/my dir"},
        {"file://THISBOX/tmp", "/tmp"},
        {"file://localhost/tmp", "/tmp"},
        {"file://otherbox/home/u", std::nullopt},
        {"/home/u", std::nullopt},
        {"http://thisbox/home", std::nullopt},
        {"file://thisbox", std::nullopt},
        {"file:///bad%2", std::nullopt},
        {"file:///nul%00byte", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText::reportedFolder(c.report, "thisbox"), c.folder) << c.report;
}

}  // namespace
}  // namespace pasteAndLinksTest
