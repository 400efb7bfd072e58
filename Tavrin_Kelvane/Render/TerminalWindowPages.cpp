// The terminal windows' pictures: the terminal windows draw all four themselves, at the
// first of them, over the run's terminal client; the run counts the files they wrote.
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/RenderTerminals.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalDemoPages.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Render {

namespace {

constexpr std::array<const char*, 4> files = {"terminal.png", "terminal-split.png", "terminal-split-light.png",
                                              "terminal-split-plain.png"};
// What the windows wait on purpose: per window 0.3 s for its layout and 0.6 s to paint.
constexpr double windowWaits = 4 * (0.3 + 0.6);

std::optional<std::filesystem::file_time_type> stamp(const std::filesystem::path& file) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return time;
}

}  // namespace

Outcome terminalWindowPages(RenderRun& run, std::string_view file) {
    if (std::find(files.begin(), files.end(), file) == files.end()) return Outcome::notBuilt;
    if (file != files.front()) return Outcome::drawn;  // drawn with the first

    std::array<std::optional<std::filesystem::file_time_type>, files.size()> before;
    for (std::size_t i = 0; i < files.size(); ++i) before[i] = stamp(run.out() / files[i]);
    {
        // The windows go as soon as their pictures are taken.
        TerminalDemoWindows windows = renderTerminalPages(renderTerminals(run).terminals(), run.out());
    }
    run.addWait(windowWaits);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto after = stamp(run.out() / files[i]);
        if (after && after != before[i]) run.noteWritten(files[i]);
    }
    return Outcome::drawn;
}

}  // namespace Render
