// The terminal's settings pictures: the settings page on its general row and on the
// default profile, the profile editor at full length, the scheme browser, the command
// palette whole and with two samples, and the form that renames a session. All of them
// over the owner's profiles and commands; every action of the drawn views does nothing
// and no stored profile, scheme or setting changes (the full editor works on a copy).
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/PaletteSamples.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/RenderTerminals.hpp"
#include "Tavrin_Kelvane/Render/TerminalDemoProfile.hpp"
#include "Tavrin_Kelvane/Terminals/ProfileEditor.hpp"
#include "Tavrin_Kelvane/Terminals/RenameSessionView.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalCommandPalette.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSchemeWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSettingsView.hpp"

#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <string>

namespace Render {

namespace {

TavrinDesign::CaptureOptions sized(QSize size) {
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    shaping.size = size;
    return shaping;
}

void browseNowhere(const std::string&, TerminalProfiles::Slot) {}

bool drawSettings(RenderRun& run, std::optional<std::string> start, const std::string& name) {
    TerminalSettingsView view({renderTerminals(run).terminals(), nullptr, browseNowhere}, std::move(start));
    return run.renderPNG(view, name, sized({760, 560}));
}

constexpr int sideMargin = 16;
constexpr int frameWidth = 520;

// The first stored profile, with a trigger to show when it has none of its own.
Outcome drawFullProfile(RenderRun& run, const std::string& name) {
    TerminalProfiles& profiles = renderTerminals(run).profiles();
    if (profiles.profiles().empty()) return Outcome::skipped;
    // The form as high as it wants at the frame's width, a margin round it as the settings
    // window gives it; any height the measure misses goes below the form.
    QWidget frame;
    auto* column = new QVBoxLayout(&frame);
    column->setContentsMargins(sideMargin, sideMargin, sideMargin, sideMargin);
    column->addWidget(new ProfileEditor(profiles, withDemoTrigger(profiles.profiles().front()), browseNowhere));
    column->addStretch();
    frame.ensurePolished();
    column->activate();
    const int tall = column->hasHeightForWidth() ? column->totalHeightForWidth(frameWidth) : column->totalSizeHint().height();
    run.renderPNG(frame, name, sized({frameWidth, tall}));
    return Outcome::drawn;
}

void drawSchemes(RenderRun& run, const std::string& name) {
    RenderTerminals& terminals = renderTerminals(run);
    TerminalSchemeWindow browser(terminals.terminals());
    browser.setAttribute(Qt::WA_DontShowOnScreen);
    browser.open(terminals.profiles().defaultID(), std::nullopt);
    run.renderPNG(browser, name, sized({720, 520}));
    browser.close();  // puts back whatever it previewed: nothing, with no window
}

void drawPalette(RenderRun& run, std::vector<PaletteCommand> commands, const std::string& name) {
    PaletteView::Options options;
    options.commands = std::move(commands);
    options.now = [reference = run.reference()] { return reference; };
    options.run = [](const PaletteCommand&) {};
    options.close = [] {};
    options.prompt = QStringLiteral("Команда, схема, профиль…");
    PaletteView view(std::move(options));
    run.renderPNG(view, name);
}

std::vector<PaletteCommand> commandsOf(RenderRun& run) {
    return renderTerminals(run).terminals().commandPalette().commands();
}

}  // namespace

Outcome terminalSettingsPages(RenderRun& run, std::string_view file) {
    const std::string name(file);
    if (file == "terminal-settings-general.png") {
        drawSettings(run, std::string(TerminalSettingsView::general), name);
    } else if (file == "terminal-settings-profile.png") {
        drawSettings(run, std::nullopt, name);
    } else if (file == "terminal-settings-profile-full.png") {
        return drawFullProfile(run, name);
    } else if (file == "terminal-schemes.png") {
        drawSchemes(run, name);
    } else if (file == "terminal-palette.png") {
        drawPalette(run, commandsOf(run), name);
    } else if (file == "terminal-palette-keep.png") {
        drawPalette(run, paletteSample(commandsOf(run)), name);
    } else if (file == "terminal-palette-rename.png") {
        drawPalette(run, paletteKeepSample(commandsOf(run)), name);
    } else if (file == "terminal-rename-dialog.png") {
        {
            RenameSessionView form(QStringLiteral("build server"), [](std::optional<QString>) {});
            run.renderPNG(form, name);
        }
        dropRenderTerminals(run);  // the last terminal picture
    } else {
        return Outcome::notBuilt;
    }
    return Outcome::drawn;
}

}  // namespace Render
