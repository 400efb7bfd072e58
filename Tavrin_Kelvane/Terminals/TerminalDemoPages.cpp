/*
 * Renders four sample pages of terminal windows to image files without showing them on screen.
 * Each page builds a window, hands it to a TerminalDemoWindows holder, configures its panes, feeds
 * them prepared text, waits for it to be processed, logs the pane geometry and grabs the content.
 * The holder then closes the window; its destructor closes whatever a page left behind. The frame
 * setting is overridden before a window is built and lifted at the end of the page, so one page
 * does not affect the next.
 */
#include "Tavrin_Kelvane/Terminals/TerminalDemoPages.hpp"

#include "TavrinDesign/OffscreenCapture.hpp"
#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMainWindow>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// The escape sequence that ends colours and other text attributes.
const std::string reset = "\x1b[0m";
const std::string firstFolder = "~/Developer/tavrin-kelvane";
const std::string secondFolder = "~/Developer/site";

// Swaps the leading character for the home folder: with HOME at /home/u, "~/Developer/site"
// becomes "/home/u/Developer/site". Without HOME the path starts at "/Developer". The argument
// must not be empty, or substr(1) throws.
std::string underHome(const std::string& fromHome) {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + fromHome.substr(1);
}

// Lets the window settle: output fed, layout done, painted once.
void settle(TerminalWindowController& window, int milliseconds) {
    // Runs the event loop for the full time given, however quiet it is. With 0 this step is
    // skipped and only the wait for pending output below remains.
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // An upper limit of five seconds, so that a pane which never works off its output cannot hang
    // the rendering.
    QDeadlineTimer fed(5000);
    auto pending = [&window] {
        for (TerminalPane* p : window.paneViews())
            if (auto* s = dynamic_cast<SessionPane*>(p); s && s->view()->pendingOutput() > 0) return true;
        return false;
    };
    while (pending() && !fed.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void configureDemoPane(Terminals& terminals, TerminalPane& pane, const std::string& scheme, const std::string& title,
                       const std::string& folder) {
    pane.schemeOverride = scheme;
    pane.apply(terminals.profiles().defaultProfile(), terminals.profiles().scheme(scheme));
    pane.cwd = underHome(folder);
    pane.hostTitle = title;
    // Comes last, when the folder and the title it announces are both in place.
    pane.titleChanged();
}

// A window for rendering whose content (below its menu bar) is width × height.
TerminalWindowController* demoWindow(Terminals& terminals, int width, int height) {
    // The caller has to pass the result to the holder, which then owns it.
    auto* window = new TerminalWindowController(terminals, false, terminals.options().makePane(terminals));
    QMainWindow* w = window->window();
    // Lets show() do layout and sizing without the window appearing on screen.
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(width, height);
    w->show();
    QApplication::processEvents();
    const QSize content = w->centralWidget() ? w->centralWidget()->size() : w->size();
    // Adds what the menu bar took away. If 1100 × 620 is asked for and a bar 22 high leaves 598
    // for the content, the window grows by 22 to 642 and the content gets its 620.
    w->resize(w->size() + (QSize(width, height) - content));
    return window;
}

// The central widget, without the menu bar; the whole window when there is none.
QWidget& contentOf(TerminalWindowController& window) {
    QMainWindow* w = window.window();
    return w->centralWidget() ? *w->centralWidget() : *w;
}

void renderWindowImage(TerminalWindowController& window, const std::string& file, const std::filesystem::path& folder) {
    QMainWindow* w = window.window();
    if (!w) return;
    w->show();
    settle(window, 600);
    const QImage image = contentOf(window).grab().toImage();
    w->hide();
    // Whole or not at all: a failed write leaves no file, nor a torn one.
    (void)TavrinDesign::OffscreenCapture::write(image, folder / file);
}

// Writes one line to the error output: the pane's position inside the content, its size, its grid,
// its preferred size and the cursor. A pane that is not a SessionPane reports the cursor as (0,
// 0).
void measure(const std::string& file, TerminalPane& pane, QWidget& in) {
    QWidget* w = pane.widget();
    const QPoint at = w->mapTo(&in, QPoint(0, 0));
    auto* view = dynamic_cast<SessionPane*>(&pane) ? dynamic_cast<SessionPane*>(&pane)->view() : nullptr;
    const auto [cols, rows] = pane.cells();
    const QSize optimal = w->sizeHint();
    std::ostringstream line;
    line << "render-term: " << file << " frame (" << at.x() << ", " << at.y() << ", " << w->width() << ", "
         << w->height() << ") cols " << cols << " rows " << rows << " optimal (" << optimal.width() << ", "
         << optimal.height() << ") cursor (" << (view ? view->terminal().cursorColumn() : 0) << ", "
         << (view ? view->terminal().cursorRow() : 0) << ")\n";
    std::cerr << line.str();
}

void renderSplitPage(Terminals& terminals, const std::string& scheme, bool frames, const std::string& file,
                     const std::string& welcome, const std::filesystem::path& folder, TerminalDemoWindows& kept) {
    terminals.setFramesOverride(frames);
    TerminalWindowController* window = demoWindow(terminals, 1100, 620);
    kept.keep(window);
    TerminalPane& claude = *window->paneViews().front();
    configureDemoPane(terminals, claude, scheme, "claude", firstFolder);
    window->window()->show();
    QApplication::processEvents();
    // The third pane is split off the second, so if the first split fails both pointers stay null,
    // and the steps below skip them.
    TerminalPane* zsh = window->splitPane(claude, true);
    TerminalPane* build = zsh ? window->splitPane(*zsh, false) : nullptr;
    if (zsh) configureDemoPane(terminals, *zsh, scheme, "zsh", secondFolder);
    if (build) configureDemoPane(terminals, *build, scheme, "tavvan run", secondFolder);
    if (zsh) zsh->widget()->setFocus(Qt::OtherFocusReason);
    window->refreshPanes(true);
    settle(*window, 300);
    const std::pair<TerminalPane*, std::string> feeds[] = {
        {&claude, welcome}, {zsh, TerminalDemo::shellTranscript(secondFolder)}, {build, TerminalDemo::buildLog()}};
    for (const auto& [pane, text] : feeds) {
        if (!pane) continue;
        pane->feedOutput(text);
        // Waits only until the text is worked off, so that the cursor logged next is where the
        // text left it.
        settle(*window, 0);
        measure(file, *pane, contentOf(*window));
    }
    renderWindowImage(*window, file, folder);
    // Deletes the window, and with it this page's use of its panes ends.
    kept.drop(window);
    terminals.setFramesOverride(std::nullopt);
}

}  // namespace

namespace TerminalDemo {

std::string boxLine(std::string_view text) {
    QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Characters, not bytes: the box is 44 cells wide.
    QList<uint> chars = body.toUcs4();
    // Cuts longer text and pads shorter text to exactly 44 characters. The first welcome line has
    // 25 characters, one of them three bytes long, and gets 19 spaces; counting bytes would put
    // its right bar two cells too far left. This assumes characters one cell wide.
    if (chars.size() > 44) chars.resize(44);
    while (chars.size() < 44) chars.append(' ');
    const std::string bar = "\x1b[38;5;209m│" + reset;
    return bar + QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size()).toStdString() + bar +
           "\r\n";
}

std::string welcomeScreen(const std::string& folderFromHome) {
    std::string edge;
    // As many strokes as boxLine() has characters, so that the corners meet the side bars.
    for (int i = 0; i < 44; ++i) edge += "─";
    std::string out = "\x1b[38;5;209m╭" + edge + "╮" + reset + "\r\n";
    out += boxLine(" ✻ Welcome to Claude Code");
    out += boxLine("   cwd: " + folderFromHome);
    out += "\x1b[38;5;209m╰" + edge + "╯" + reset + "\r\n\r\n";
    out += "> Make the terminal panes framed\r\n\r\n";
    out += "\x1b[32m●\x1b[0m Read(Terminals/TerminalPaneBox.cpp)\r\n";
    out += "\x1b[2m  ⎿ 987 lines\x1b[0m\r\n";
    return out;
}

// Lines end in \r\n because the text goes straight to the terminal, where a line feed alone does
// not return to the first column. The last prompt has no line end, so the cursor rests behind it
// as in a waiting shell.
std::string shellTranscript(const std::string& folderFromHome) {
    const std::string prompt = "\x1b[32mowner@box\x1b[0m \x1b[34m" + folderFromHome + "\x1b[0m % ";
    std::string out;
    out += prompt + "ls\r\n";
    out += "\x1b[34mpages\x1b[0m  README.md  \x1b[32mpublish.sh\x1b[0m\r\n";
    out += prompt + "git status --short\r\n";
    out += "\x1b[31m M pages/index.md\x1b[0m\r\n";
    out += "\x1b[32mA  pages/terminal.md\x1b[0m\r\n";
    out += prompt + "./publish.sh --check\r\n";
    out += "54 tests, all passed\r\n";
    out += prompt;
    return out;
}

std::string buildLog() {
    std::string out;
    out += "2026-12-18 09:41:02 build started with 5 threads\r\n";
    out += "2026-12-18 09:41:37 \x1b[33mwarning:\x1b[0m 2 deprecations\r\n";
    out += "2026-12-18 09:42:10 \x1b[32mbuild succeeded\x1b[0m\r\n";
    return out;
}

}  // namespace TerminalDemo

namespace {

void closeDemoWindow(TerminalWindowController* c) {
    // Fetched first, since the controller cannot be asked for its window after being deleted.
    QWidget* window = c->window();
    delete c;
    delete window;
}

}  // namespace

TerminalDemoWindows::~TerminalDemoWindows() {
    for (TerminalWindowController* c : windows_) closeDemoWindow(c);
}

// A window that is not held, or was dropped before, is left alone, so none is deleted twice.
void TerminalDemoWindows::drop(TerminalWindowController* window) {
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    if (found == windows_.end()) return;
    // Taken off the list before it is closed, so the destructor never meets a dead pointer.
    windows_.erase(found);
    closeDemoWindow(window);
}

// Each page drops its own window, so after a full run the returned holder has nothing left to
// close.
TerminalDemoWindows renderTerminalPages(Terminals& terminals, const std::filesystem::path& into) {
    TerminalDemoWindows kept;
    const std::string welcome = TerminalDemo::welcomeScreen(firstFolder);
    terminals.setFramesOverride(true);
    TerminalWindowController* single = demoWindow(terminals, 760, 480);
    kept.keep(single);
    TerminalPane& pane = *single->paneViews().front();
    configureDemoPane(terminals, pane, "Kelvane Dark", "zsh", firstFolder);
    single->window()->show();
    single->refreshPanes(true);
    settle(*single, 300);
    pane.feedOutput(TerminalDemo::shellTranscript(firstFolder));
    settle(*single, 0);
    measure("terminal.png", pane, contentOf(*single));
    renderWindowImage(*single, "terminal.png", into);
    kept.drop(single);
    terminals.setFramesOverride(std::nullopt);

    // The same three panes in three variants: dark with frames, light with frames, and dark
    // without frames.
    renderSplitPage(terminals, "Kelvane Dark", true, "terminal-split.png", welcome, into, kept);
    renderSplitPage(terminals, "Solarized Light", true, "terminal-split-light.png", welcome, into, kept);
    renderSplitPage(terminals, "Kelvane Dark", false, "terminal-split-plain.png", welcome, into, kept);
    return kept;
}
