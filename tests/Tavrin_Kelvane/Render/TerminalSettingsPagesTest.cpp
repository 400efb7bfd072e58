// The terminal's settings pictures: every page at its size over the window colour in both
// appearances, the owner's profiles and settings untouched, the full profile showing the
// owner's own triggers or the demo one, and the palette samples in the palette's order.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/PaletteSamples.hpp"
#include "Tavrin_Kelvane/Render/TerminalDemoProfile.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Reduces commands to their ids, so a failed comparison prints readable names in order.
std::vector<std::string> idsOf(const std::vector<PaletteCommand>& commands) {
    std::vector<std::string> ids;
    for (const PaletteCommand& c : commands) ids.push_back(c.id);
    return ids;
}

// Makes bare commands whose id also fills the second field. The rest stays empty, which is enough
// for samples that are compared by id.
std::vector<PaletteCommand> commandsOf(std::initializer_list<const char*> ids) {
    std::vector<PaletteCommand> commands;
    for (const char* id : ids) commands.push_back({id, id, "", "", {}});
    return commands;
}

TEST(PaletteSamples, KeepTheirCommandsInThePalettesOrderByWholeIds) {
    const std::vector<PaletteCommand> all =
        commandsOf({"newWindow", "detach", "closePane", "clear", "keep", "rename", "keeper", "scheme:keep", "pasteHistory"});
    // "keeper" and "scheme:keep" both contain "keep" and must not be taken, which a search for
    // part of an id would do. The rows follow the order of the list passed in, as the reversed
    // list further down shows.
    EXPECT_EQ(idsOf(Render::paletteSample(all)), (std::vector<std::string>{"detach", "closePane", "clear", "keep"}));
    EXPECT_EQ(idsOf(Render::paletteKeepSample(all)), (std::vector<std::string>{"detach", "keep", "rename"}));
    // Without "closePane" the sample has three rows at most.
    EXPECT_EQ(idsOf(Render::paletteSample(commandsOf({"keep", "clear", "detach", "splitV"}))),
              (std::vector<std::string>{"keep", "clear", "detach"}));
    // An empty palette gives an empty sample.
    EXPECT_TRUE(Render::paletteSample({}).empty());
}

TEST(TerminalDemoProfile, AProfileWithTriggersKeepsThemAndOneWithoutGetsTheDemoTrigger) {
    TerminalProfile own = TerminalProfile::standard();
    own.triggers = {{"T1", "password:", "send", "x", false}};
    // The whole profile is compared, so a demo trigger added beside the owner's, or any other
    // changed field, would fail here.
    EXPECT_EQ(Render::withDemoTrigger(own), own);

    const TerminalProfile bare = TerminalProfile::standard();
    const TerminalProfile shown = Render::withDemoTrigger(bare);
    // Ends the test on a wrong count, because the following lines index the first trigger.
    ASSERT_EQ(shown.triggers.size(), 1u);
    EXPECT_EQ(shown.triggers[0].pattern, "error|failed");
    EXPECT_EQ(shown.triggers[0].action, "notify");
    EXPECT_EQ(shown.triggers[0].parameter, "");
    EXPECT_TRUE(shown.triggers[0].enabled);
    EXPECT_FALSE(shown.triggers[0].id.empty());
    // Each call gives its trigger an id of its own: the same bare profile passed twice yields two
    // different ids.
    EXPECT_NE(Render::withDemoTrigger(bare).triggers[0].id, shown.triggers[0].id);
}

// Sets the application palette as the run does, and puts the old one back.
class RunPalette {
public:
    // The old palette is saved in the initialiser list, before the body replaces it.
    explicit RunPalette(bool dark) : before_(QApplication::palette()) {
        QApplication::setPalette(TavrinDesign::paletteOf(dark ? TavrinDesign::Appearance::dark : TavrinDesign::Appearance::light));
    }
    ~RunPalette() { QApplication::setPalette(before_); }
    // Not copyable: a copy's destructor would put the old palette back while the original is still
    // in use.
    RunPalette(const RunPalette&) = delete;
    RunPalette& operator=(const RunPalette&) = delete;

private:
    QPalette before_;
};

TEST(TerminalSettingsPages, EveryPageAtItsSizeWithTheOwnersSettingsUntouched) {
    // The settings that drawing these pages must leave alone, compared as raw stored values.
    const char* keys[] = {"terminalProfiles", "terminalSchemes", "terminalDefaultProfile", "terminalRecentSchemes",
                          "terminalPaletteUsage"};
    const struct {
        const char* file;
        QSize size;  // empty: the view's own
    } pages[] = {{"terminal-settings-general.png", {760, 564}},
                 {"terminal-settings-profile.png", {760, 564}},
                 {"terminal-settings-profile-full.png", {}},  // 520 wide, as high as the form
                 {"terminal-schemes.png", {720, 524}},
                 {"terminal-palette.png", {}},
                 {"terminal-palette-keep.png", {}},
                 {"terminal-palette-rename.png", {}},
                 {"terminal-rename-dialog.png", {}}};
    for (const bool dark : {false, true}) {
        // Declared before the fixture and therefore destroyed after it, so the palette stays in
        // place for as long as the fixture's views may need it.
        RunPalette palette(dark);
        RenderFixture f(dark);
        {
            // The owner's profile has a trigger of its own.
            TerminalProfiles owners(*UserDefaults::open(Render::domainName), [] { return false; });
            TerminalProfile own = TerminalProfile::standard();
            own.name = "Сервер";
            own.triggers = {{"T1", "password:", "send", "x", false}};
            owners.setProfiles({own});
            owners.setDefaultID(own.id);
        }
        // Read after the owner's profile is stored, so the reference includes it. The optional
        // keeps an absent key apart from a stored value, and a page that creates a key is noticed
        // too.
        std::vector<std::optional<DefaultsValue>> before;
        for (const char* key : keys) before.push_back(f.run->defaults().object(key));

        for (const auto& page : pages) {
            ASSERT_EQ(Render::terminalSettingsPages(*f.run, page.file), Render::Outcome::drawn) << page.file;
            const QImage image = f.image(page.file);
            ASSERT_FALSE(image.isNull()) << page.file;
            EXPECT_TRUE(f.run->wrote(page.file));
            // A default QSize counts as empty, so pages listed with {} skip the exact size and are
            // held only to the checks below.
            if (!page.size.isEmpty()) {
                EXPECT_EQ(image.size(), page.size) << page.file;
            }
            EXPECT_GT(image.width(), 200) << page.file;
            if (std::string_view(page.file) == "terminal-settings-profile-full.png") {
                EXPECT_EQ(image.width(), 520);
                // The form starts at the top margin: its first heading is drawn within the first rows.
                const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
                // Looks through rows 0 to 47 for the first pixel that differs from the window
                // colour. Both loops test the flag, so the search ends at the first hit.
                bool inked = false;
                for (int y = 0; y < 48 && !inked; ++y)
                    for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixelColor(x, y) != window;
                EXPECT_TRUE(inked) << "a blank band above the profile form";
            }
            // The top left corner must be bare window colour on every page, which also shows that
            // the picture was drawn in the run's appearance.
            EXPECT_EQ(image.pixelColor(0, 0), TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window)) << page.file;
            // chopped(4) drops ".png" so the appearance can go before the extension:
            // "terminal-schemes.png" in dark is saved as "render-terminal-schemes-dark.png".
            image.save(rendersFolder() + "/render-" + QString::fromUtf8(page.file).chopped(4) + (dark ? "-dark.png" : "-light.png"));
        }
        // A name with the familiar "terminal-" beginning is still not enough: a file that is no
        // page of this builder is reported as not built.
        EXPECT_EQ(Render::terminalSettingsPages(*f.run, "terminal-unknown.png"), Render::Outcome::notBuilt);
        // The values were gathered in the order of the keys, so the same index pairs each key with
        // its earlier value.
        for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(f.run->defaults().object(keys[i]), before[i]) << keys[i];
    }
}

}  // namespace
