/*
 * Checks the classification that turns a path into a label, a safety level and an offered action.
 * The first test runs a table of paths through DiskUsage::kind with a made-up home, so the outcome
 * rests mostly on the path text. The second builds an app bundle on disk, because there the
 * bundle's identifier matters.
 */
#include "VantorCore/Disk/DiskUsage.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace diskKindsTest {

namespace {

// The home is passed to kind as an argument, so this folder doesn't have to exist.
const std::string H = "/home/owner";

// One row of the table: a path and the three results expected for it. The action is compared by
// its case only; payloads are checked separately after the loop.
struct Case {
    std::string path;
    std::string what;
    DiskUsage::Safety safety;
    DiskUsage::Action::Case action;
};

}  // namespace

TEST(DiskKinds, FirstMatchingRuleDecides) {
    // The XDG folders at their places in the home.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) ::unsetenv(name);
    using S = DiskUsage::Safety;
    using A = DiskUsage::Action::Case;
    // Neighbouring rows mark where one rule ends and the next begins. DerivedDataOld shares only
    // the start of its name with DerivedData and gets the general Library label, so whole path
    // parts are compared. An installer in Downloads is an Installer, though an app there is just
    // Downloads, and a dmg inside an app bundle is neither. The extension VMDK matches in
    // capitals, while docker.raw is an ordinary file.
    const std::vector<Case> cases{
        {std::string(DiskUsage::systemEntryPath), "System files, swap, other users and the folders not counted", S::keep, A::settings},
        {"/System/Library", "Your files", S::review, A::reveal},
        {H + "/.Trash/x", "Trash", S::safe, A::reveal},
        {"/media/usb/.Trashes", "Trash", S::safe, A::reveal},
        {H + "/.local/share/Trash/files", "Trash", S::safe, A::reveal},
        {H + "/Library/Developer/Xcode/DerivedData/App-abc", "Xcode build data", S::safe, A::cleanup},
        {"/work/app/DerivedData", "Build folder of a project", S::safe, A::cleanup},
        {H + "/Library/Developer/Xcode/DerivedDataOld", "Settings and system data of your account", S::keep, A::reveal},
        {H + "/.npm/_cacache", "npm cache", S::safe, A::cleanup},
        {H + "/.config", "Settings and system data of your account", S::keep, A::reveal},
        {H + "/.claude", "Data of a command-line tool (hidden folder)", S::review, A::reveal},
        {H + "/.local/share/Steam", "App data", S::keep, A::reveal},
        {H + "/.local/state/app", "Settings and system data of your account", S::keep, A::reveal},
        {H + "/.var/app/org.gimp.GIMP", "App data (sandboxed apps)", S::keep, A::reveal},
        {H + "/.var", "App data (sandboxed apps)", S::keep, A::reveal},
        {H + "/snap/firefox", "App data (sandboxed apps)", S::keep, A::reveal},
        {H + "/vm/disk.VMDK", "Virtual machine disk", S::review, A::reveal},
        {H + "/vm/docker.raw", "Your files", S::review, A::reveal},
        {"/Applications/Safari.app", "App", S::review, A::uninstall},
        {"/Applications", "Apps", S::review, A::reveal},
        {"/opt", "Apps", S::review, A::reveal},
        {"/Applications/Tools", "Your files", S::review, A::reveal},
        {H + "/Downloads/Thing.app", "Downloads", S::review, A::reveal},
        {H + "/Downloads/X.dmg", "Installer", S::safe, A::reveal},
        {"/Applications/X.app/Contents/disk.dmg", "Your files", S::review, A::reveal},
        {"/data/photos/2026.photoslibrary", "Photos library", S::keep, A::reveal},
        {H + "/Pictures/cat.lrcat", "Database or library of an app (DEVONthink, Lightroom, Final Cut…)", S::keep,
         A::reveal},
    };
    for (const Case& c : cases) {
        const DiskUsage::Kind k = DiskUsage::kind(c.path, H);
        // The path goes into each failure message, since the row can't be told from the line
        // alone.
        EXPECT_EQ(k.what, c.what) << c.path;
        EXPECT_EQ(k.safety, c.safety) << c.path;
        EXPECT_EQ(k.action.what, c.action) << c.path;
    }
    // A settings action carries the address of the settings page to open as its payload.
    EXPECT_EQ(DiskUsage::kind(std::string(DiskUsage::systemEntryPath), H).action.payload, "x-apple.systempreferences:com.apple.settings.Storage");
    // The kind carries a Russian label next to the English one; the .npm folder itself matches as
    // well as the _cacache inside it.
    EXPECT_EQ(DiskUsage::kind(H + "/.npm", H).whatRu, "Кэш npm");
}

TEST(DiskKinds, AProtectedBundleIsPartOfTheSystem) {
    TestFolder apps;
    const std::string bundle = (apps / "Applications/Safari.app").string();
    std::filesystem::create_directories(bundle + "/Contents");
    // The stream is a temporary and closes at the end of this statement, so the plist is
    // completely written before kind is called.
    std::ofstream(bundle + "/Contents/Info.plist")
        << R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key>)"
           R"(<string>com.apple.Safari</string></dict></plist>)";
    // A home whose Applications folder holds the bundle.
    const DiskUsage::Kind k = DiskUsage::kind(bundle, apps.path().string());
    // The same bundle name is a plain App with an uninstall action in the table above; here the
    // home's Applications folder holds it with its identifier.
    EXPECT_EQ(k.what, "Protected app");
    EXPECT_EQ(k.safety, DiskUsage::Safety::keep);
    // Not even reveal is offered for a protected app.
    EXPECT_EQ(k.action, DiskUsage::Action::none());
}

}  // namespace diskKindsTest
