// What the desktop asks of motion and text size, from a settings portal of the test's own
// on a private bus, a stand-in `gsettings`, and kdeglobals files; and the defaults where
// nothing answers.

#include "Platform/DesktopPreferences.hpp"

#include "FakeSettingsPortal.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace desktopPreferencesTest {
namespace {

using DesktopPreferences::Preferences;
using DesktopPreferences::Sources;
using fakeSettingsPortal::FakeSettingsPortal;
using fakeSettingsPortal::Value;

constexpr const char* gnome = "org.gnome.desktop.interface";

// A stand-in `gsettings` that prints what `answers` holds for the key it is asked
// ("enable-animations", "text-scaling-factor"), and fails like the real one for a key
// without an answer; each run is noted in `asked`.
class FakeGsettings {
public:
    FakeGsettings(const std::string& animations, const std::string& scale) {
        std::string script = "#!/bin/sh\necho \"$*\" >> '" + (folder_ / "asked").string() + "'\ncase \"$3\" in\n";
        if (!animations.empty()) script += "enable-animations) echo " + animations + " ;;\n";
        if (!scale.empty()) script += "text-scaling-factor) echo " + scale + " ;;\n";
        script += "*) echo \"No such key\" >&2; exit 1 ;;\nesac\n";
        EXPECT_TRUE(Files::writeAtomically(folder_ / "gsettings", script));
        EXPECT_EQ(::chmod((folder_ / "gsettings").c_str(), 0755), 0);
    }
    std::string program() const { return (folder_ / "gsettings").string(); }
    std::string asked() const { return Files::read(folder_ / "asked").value_or(""); }

private:
    TestFolder folder_;
};

Sources noSources() {
    Sources sources;
    sources.seconds = 10;  // generous: a loaded machine answers late
    return sources;
}

}  // namespace

TEST(DesktopPreferences, TheSettingsPortalSaysWhatGnomeAsks) {
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    for (const bool readOne : {true, false}) {
        FakeSettingsPortal portal(bus.address,
                                  {{{gnome, "enable-animations"}, Value::of(false)},
                                   {{gnome, "text-scaling-factor"}, Value::of(1.25)}},
                                  readOne);
        ASSERT_TRUE(portal.ready());
        FakeGsettings gsettings("true", "1.0");
        Sources sources = noSources();
        sources.busAddress = bus.address;
        sources.gsettings = gsettings.program();
        EXPECT_EQ(DesktopPreferences::read(sources), (Preferences{true, 1.25})) << readOne;
        EXPECT_EQ(gsettings.asked(), "") << "the portal answered";
        // An older portal is asked with Read from the first question on that it refused.
        const std::vector<std::string> asked = portal.asked();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), std::string(readOne ? "ReadOne" : "Read") + " " + gnome + " text-scaling-factor");
    }
}

TEST(DesktopPreferences, ThePortalsWordsOnMotion) {
    struct Case {
        const char* what;
        fakeSettingsPortal::Settings settings;
        bool kdeFirst;
        bool reduce;
    };
    const std::vector<Case> cases = {
        {"the freedesktop appearance asks to reduce motion",
         {{{"org.freedesktop.appearance", "reduced-motion"}, Value::of(std::uint32_t{1})},
          {{gnome, "enable-animations"}, Value::of(true)}},
         false, true},
        {"no preference leaves it to GNOME",
         {{{"org.freedesktop.appearance", "reduced-motion"}, Value::of(std::uint32_t{0})},
          {{gnome, "enable-animations"}, Value::of(false)}},
         false, true},
        {"KDE's animations off, as text", {{{"org.kde.kdeglobals.KDE", "AnimationDurationFactor"}, Value::of(std::string("0"))}}, true, true},
        {"KDE's animations slowed", {{{"org.kde.kdeglobals.KDE", "AnimationDurationFactor"}, Value::of(0.5)}}, true, false},
        {"GNOME's animations on", {{{gnome, "enable-animations"}, Value::of(true)}}, false, false},
    };
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    for (const Case& c : cases) {
        FakeSettingsPortal portal(bus.address, c.settings);
        ASSERT_TRUE(portal.ready());
        Sources sources = noSources();
        sources.busAddress = bus.address;
        sources.kdeFirst = c.kdeFirst;
        const Preferences read = DesktopPreferences::read(sources);
        EXPECT_EQ(read.reduceMotion, c.reduce) << c.what;
        EXPECT_EQ(read.textScale, 1.0) << c.what;
    }
}

TEST(DesktopPreferences, WithoutAPortalGnomesSettingsAnswerThenKdesThenTheDefaults) {
    PrivateBus bus;  // a bus on which no portal serves
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    TestFolder config;
    ASSERT_TRUE(Files::writeAtomically(config / "kdeglobals", "[General]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor[$i]=0\n"));

    Sources gnomeOnly = noSources();
    gnomeOnly.busAddress = bus.address;
    FakeGsettings gsettings("false", "1.5");
    gnomeOnly.gsettings = gsettings.program();
    EXPECT_EQ(DesktopPreferences::read(gnomeOnly), (Preferences{true, 1.5}));
    EXPECT_EQ(gsettings.asked(), std::string("get ") + gnome + " enable-animations\nget " + gnome + " text-scaling-factor\n");

    // GNOME's schema installed with its defaults, on a KDE desktop whose animations are off.
    FakeGsettings defaults("true", "1.0");
    Sources kde = noSources();
    kde.gsettings = defaults.program();
    kde.kdeGlobals = {config / "missing", config / "kdeglobals"};
    kde.kdeFirst = true;
    EXPECT_EQ(DesktopPreferences::read(kde), (Preferences{true, 1.0}));
    kde.kdeFirst = false;
    EXPECT_EQ(DesktopPreferences::read(kde), (Preferences{false, 1.0}));

    // No GNOME schema (gsettings fails), no KDE setting: motion on, standard text.
    FakeGsettings none("", "");
    Sources nothing = noSources();
    nothing.gsettings = none.program();
    nothing.kdeGlobals = {config / "missing"};
    EXPECT_EQ(DesktopPreferences::read(nothing), (Preferences{false, 1.0}));
    EXPECT_EQ(DesktopPreferences::read(noSources()), (Preferences{false, 1.0}));
}

TEST(DesktopPreferences, AnswersThatAreNotSettingsAreLeftOut) {
    EXPECT_EQ(DesktopPreferences::gsettingsFlag("true\n"), true);
    EXPECT_EQ(DesktopPreferences::gsettingsFlag("false"), false);
    EXPECT_EQ(DesktopPreferences::gsettingsFlag("'false'"), std::nullopt);
    EXPECT_EQ(DesktopPreferences::gsettingsNumber("1.25\n"), 1.25);
    EXPECT_EQ(DesktopPreferences::gsettingsNumber("1,25"), std::nullopt);
    EXPECT_EQ(DesktopPreferences::gsettingsNumber("nan"), std::nullopt);
    EXPECT_EQ(DesktopPreferences::kdeAnimationFactor("[KDE]\nAnimationDurationFactor = 0.25\n"), 0.25);
    EXPECT_EQ(DesktopPreferences::kdeAnimationFactor("[KDE Action Restrictions]\nAnimationDurationFactor=0\n"),
              std::nullopt);
    EXPECT_EQ(DesktopPreferences::kdeAnimationFactor("[KDE]\nAnimationDurationFactor=fast\n"), std::nullopt);
    // A scale far out of the desktop's own range is kept within it.
    EXPECT_EQ(DesktopPreferences::validTextScale(7), 3.0);
    EXPECT_EQ(DesktopPreferences::validTextScale(0.1), 0.5);

    FakeGsettings huge("true", "7");
    Sources sources = noSources();
    sources.gsettings = huge.program();
    EXPECT_EQ(DesktopPreferences::read(sources).textScale, 3.0);
}

}  // namespace desktopPreferencesTest
