#pragma once
// Pictures of terminal windows for the documentation: real terminal windows whose panes
// show fixed demo text instead of sessions, drawn off screen into four PNG files (one
// pane; three split panes with frames, in a light scheme, and without frames). No session
// host is asked and no file of the owner's is read; the owner's frame setting stays as it
// is. Each split pane's geometry goes to standard error as a "render-term:" line.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Terminals;
class TerminalPane;
class TerminalWindowController;

namespace TerminalDemo {

// One body line of the welcome box: the bars in colour 209, the text padded with spaces
// (or cut) to 44 characters between them.
std::string boxLine(std::string_view text);
// The coding assistant's welcome screen, the shell transcript and the build log.
std::string welcomeScreen(const std::string& folderFromHome);
// The transcript's prompts show `folderFromHome`.
std::string shellTranscript(const std::string& folderFromHome);
std::string buildLog();

}  // namespace TerminalDemo

// The demo windows, each kept until its picture is taken (the pictures are taken of live
// windows) and then dropped, so the pages never hold more than one window; any still kept
// go with this.
class TerminalDemoWindows {
public:
    TerminalDemoWindows() = default;
    TerminalDemoWindows(TerminalDemoWindows&&) noexcept = default;
    TerminalDemoWindows& operator=(TerminalDemoWindows&&) noexcept = default;
    ~TerminalDemoWindows();

    void keep(TerminalWindowController* window) { windows_.push_back(window); }
    // Closes a kept window now.
    void drop(TerminalWindowController* window);
    const std::vector<TerminalWindowController*>& windows() const { return windows_; }

private:
    std::vector<TerminalWindowController*> windows_;
};

// Writes "terminal.png", "terminal-split.png", "terminal-split-light.png" and
// "terminal-split-plain.png" into `into`; a file that cannot be written is left out.
// `terminals` must make real pane views.
TerminalDemoWindows renderTerminalPages(Terminals& terminals, const std::filesystem::path& into);
