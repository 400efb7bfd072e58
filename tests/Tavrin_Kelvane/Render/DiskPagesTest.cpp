// The cleanup, uninstaller, disk-usage and low-disk pictures over a scratch machine:
// every file drawn at its width, the uninstaller's delete-at-once choice staged and put
// back, nothing the pictures show cleaned or removed, and the uninstaller's pages left
// out without an idle app. A few pictures are kept in build/tests/renders/.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskView.hpp"
#include "Tavrin_Kelvane/Render/DiskSources.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

namespace diskPagesTest {
namespace {

using Render::Outcome;

// The first test draws the pages in this order on one run, so a page may find what an earlier one
// staged.
const std::vector<std::string> pages{"cleanup.png",      "cleanup-ai.png",       "uninstall.png",
                                     "uninstall-ai.png", "uninstall-now.png",    "uninstall-failed.png",
                                     "disk-advice.png",  "disk-folders.png",     "lowdisk.png"};
// uninstall-failed.png stays last of the four: the owner's delete-at-once choice is expected back
// once it is drawn.
const std::vector<std::string> uninstallPages{"uninstall.png", "uninstall-ai.png", "uninstall-now.png",
                                              "uninstall-failed.png"};

// A home with cleanup items, four apps (one running) and their leftovers, all on disk.
struct Machine {
    TestFolder home;
    std::vector<std::string> files;  // everything the pictures must leave in place
    std::vector<Cleanup::Item> items;
    std::vector<Uninstall::App> apps;
    // Keyed by app name. An app made with no leftovers has no entry, and looking it up with []
    // adds an empty one.
    std::map<std::string, std::vector<Uninstall::Leftover>> leftovers;
    std::vector<std::string> asked;  // apps whose leftovers were searched

    // Makes a real file under the scratch home, with its parent folders, and records its path so
    // that a test can check later that it still exists.
    std::string file(const std::string& relative) {
        const std::filesystem::path path = home.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so it is closed at the end of this statement and the text is
        // on disk before the path is handed out.
        std::ofstream(path) << "kept";
        files.push_back(path.string());
        return path.string();
    }

    // The size is only what the picture is told: the blob on disk holds the four letters "kept",
    // whatever bytes says.
    void item(const std::string& id, const std::string& title, std::int64_t bytes, bool recommended) {
        Cleanup::Item item;
        item.id = id;
        item.title = item.titleRu = title;
        item.paths = {file(".cache/" + id + "/blob")};
        item.bytes = bytes;
        item.recommended = recommended;
        items.push_back(item);
    }

    // Gives the app `found` leftovers, part0 upwards, each a real file under its own folder in
    // .config. As with the items, the sizes are stated and not measured.
    void app(const std::string& name, bool running, std::size_t found) {
        Uninstall::App app;
        app.name = name;
        app.path = file("Applications/" + name + ".AppImage");
        app.bytes = 300'000'000;
        app.version = "2.1";
        app.running = running;
        apps.push_back(app);
        for (std::size_t i = 0; i < found; ++i) {
            Uninstall::Leftover leftover;
            leftover.path = file(".config/" + name + "/part" + std::to_string(i));
            leftover.folder = ".config";
            leftover.bytes = 40'000'000;
            leftovers[name].push_back(leftover);
        }
    }

    // The variables belong to the whole process, and the last argument of setenv replaces a value
    // already there, so a second Machine in the same process points them at its own home.
    Machine() {
        // The home's XDG folders at their default places, so the disk rules read the
        // sample report's folders there as they would on such a machine.
        for (const auto& [name, place] : {std::pair{"XDG_DATA_HOME", ".local/share"}, {"XDG_CONFIG_HOME", ".config"},
                                          {"XDG_STATE_HOME", ".local/state"}, {"XDG_CACHE_HOME", ".cache"}})
            ::setenv(name, (home.path() / place).c_str(), 1);
        item("npm", "npm cache", 2'400'000'000, true);
        item("logs", "Old logs", 900'000'000, false);
        item("derived", "Build products", 5'100'000'000, true);
        item("pip", "pip cache", 300'000'000, true);
        // The counts tell apart the ways of picking an app. Editor has the most leftovers but is
        // running, Player has too few, Drawing is the first idle app above two, and Notes has more
        // than Drawing but comes later.
        app("Editor", true, 6);
        app("Player", false, 1);
        app("Drawing", false, 3);
        app("Notes", false, 5);
    }

    // The functions hold a pointer to this Machine, so it must outlive the sources. They read its
    // lists when called and return copies, so a change made to the apps after this call is still
    // seen.
    Render::DiskSources sources() {
        Render::DiskSources s;
        s.cleanupItems = [this] { return items; };
        s.installedApps = [this] { return apps; };
        // `all` has to be the full list, running apps included, and not just the idle ones the app
        // is picked from. Each search is noted in `asked`, in order.
        s.leftovers = [this](const Uninstall::App& app, const std::vector<Uninstall::App>& all) {
            EXPECT_EQ(all.size(), apps.size());
            asked.push_back(app.name);
            return leftovers[app.name];
        };
        // Both homes are the scratch folder, so the uninstaller and the disk pages look at the
        // same made-up machine.
        s.uninstallHome = s.diskHome = home.path().string();
        return s;
    }
};

// Drops the four characters of ".png" before adding the tone: "cleanup.png" in dark becomes
// "render-cleanup-dark.png".
void keep(const RenderFixture& f, const std::string& page, bool dark) {
    const QString name = rendersFolder() + "/render-" + QString::fromStdString(page).chopped(4) +
                         (dark ? "-dark.png" : "-light.png");
    // QFile::copy fails when the target exists, so the picture of an earlier run has to go first.
    QFile::remove(name);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(f.file(page).string()), name));
}

TEST(DiskPages, EveryPictureIsDrawnAndNothingShownIsCleanedOrRemoved) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        RenderFixture f(dark);
        // A new machine for each appearance, so `asked` and `files` start empty apart from what
        // the constructor adds.
        Machine machine;
        const Render::DiskSources sources = machine.sources();
        for (const std::string& page : pages) {
            EXPECT_EQ(Render::diskPages(*f.run, page, sources), Outcome::drawn) << page;
            EXPECT_TRUE(f.run->wrote(page)) << page;
        }
        // The first idle app with more than two leftovers; the apps after it are not searched.
        EXPECT_EQ(machine.asked, (std::vector<std::string>{"Player", "Drawing"}));
        EXPECT_EQ(f.image("cleanup.png").width(), CleanupView::width);
        EXPECT_EQ(f.image("cleanup-ai.png").width(), CleanupView::width);
        EXPECT_EQ(f.image("lowdisk.png").width(), LowDiskView::width);
        for (const std::string& page : uninstallPages) EXPECT_EQ(f.image(page).width(), 560) << page;
        // The proposal adds its banner above the same items.
        EXPECT_GT(f.image("cleanup-ai.png").height(), f.image("cleanup.png").height());
        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        // The corner pixel shows that the page was painted on the window colour of the appearance
        // under test, not on the other one's.
        for (const std::string& page : pages) EXPECT_EQ(f.image(page).pixelColor(0, 0), window) << page;
        // Comes after the last page, so it covers whatever any of them could have done to the
        // items, the apps or the leftovers.
        for (const std::string& file : machine.files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
        for (const char* page : {"cleanup-ai.png", "uninstall.png", "uninstall-failed.png", "disk-advice.png",
                                 "disk-folders.png", "lowdisk.png"})
            keep(f, page, dark);
    }
}

TEST(DiskPages, DeleteAtOnceIsShownOnlyOnItsPageAndTheOwnersChoiceComesBack) {
    // Two owners: one who never made the choice and one who turned it on. The second shows that
    // the ordinary pages do not simply draw the owner's value.
    for (const std::optional<bool> owner : {std::optional<bool>(), std::optional<bool>(true)}) {
        SCOPED_TRACE(owner ? "set" : "absent");
        RenderFixture f;
        Machine machine;
        const Render::DiskSources sources = machine.sources();
        // Without a value the key is left unset, which is a different state from false.
        if (owner) f.run->defaults().set("uninstallDeleteNow", *owner);
        const std::vector<std::pair<std::string, bool>> during{
            {"uninstall.png", false}, {"uninstall-ai.png", false}, {"uninstall-now.png", true}};
        // The first two pages must show false even when the owner has true, and the value is still
        // staged after each of them is drawn.
        for (const auto& [page, deleteNow] : during) {
            ASSERT_EQ(Render::diskPages(*f.run, page, sources), Outcome::drawn);
            EXPECT_EQ(f.run->defaults().flag("uninstallDeleteNow"), deleteNow) << page;
        }
        ASSERT_EQ(Render::diskPages(*f.run, "uninstall-failed.png", sources), Outcome::drawn);
        // Compares with the optional itself, so an absent choice must come back as absent and not
        // as false.
        EXPECT_EQ(f.run->defaults().flag("uninstallDeleteNow"), owner);
    }
}

TEST(DiskPages, WithoutAnIdleAppTheUninstallerPagesAreLeftOut) {
    RenderFixture f;
    Machine machine;
    // Only the running flag changes. The leftovers stay, so the pages are left out for want of an
    // idle app and not for want of something to show.
    for (Uninstall::App& app : machine.apps) app.running = true;
    const Render::DiskSources sources = machine.sources();
    for (const std::string& page : uninstallPages) {
        EXPECT_EQ(Render::diskPages(*f.run, page, sources), Outcome::skipped) << page;
        EXPECT_FALSE(std::filesystem::exists(f.file(page))) << page;
    }
    // With no candidate the leftover search must not start at all, and the next check shows that
    // no delete-at-once value was staged either.
    EXPECT_TRUE(machine.asked.empty());
    EXPECT_FALSE(f.run->defaults().object("uninstallDeleteNow"));
    // A page of another builder gives notBuilt, which keeps "not mine" apart from "mine, but
    // nothing to show".
    EXPECT_EQ(Render::diskPages(*f.run, "settings-general.png", sources), Outcome::notBuilt);
}

}  // namespace
}  // namespace diskPagesTest
