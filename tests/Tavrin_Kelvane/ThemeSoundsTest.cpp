// The windows' named sounds from the freedesktop sound theme: stand-in players first on
// the PATH the sink is given say what they were asked to play; without either, or when
// neither plays it, the desktop's beep sounds instead.

#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "Tavrin_Kelvane/Sound/ThemeSounds.hpp"

#include "EventLoop.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace themeSoundsTest {
namespace {

namespace fs = std::filesystem;

// A folder of stand-in players: each writes its name and arguments, one line a run, to
// `asked`, and ends with `status`.
class Players {
public:
    // Must stay void: ASSERT_* leaves by a plain return, and that ends this method alone, so the
    // calling test goes on after a failure here.
    void add(const std::string& program, int status = 0) {
        // Appending keeps the runs of all players in one file in the order they ran. `$*` joins
        // the arguments with spaces, so the log does not show where one argument ends and the next
        // begins.
        const std::string script = "#!/bin/sh\necho \"" + program + " $*\" >> '" + (bin_ / "asked").string() +
                                   "'\nexit " + std::to_string(status) + "\n";
        ASSERT_TRUE(Files::writeAtomically(bin_ / program, script));
        // Without the execute bit the script could not be started as a program.
        ASSERT_EQ(::chmod((bin_ / program).c_str(), 0755), 0);
    }
    std::string path() const { return bin_.path().string(); }
    // Empty as long as no player has run, since the first run creates the file.
    std::string asked() const { return Files::read(bin_ / "asked").value_or(""); }

private:
    TestFolder bin_;
};

// A sound theme folder holding the freedesktop theme's files for `names`.
class ThemeFolder {
public:
    explicit ThemeFolder(const std::vector<std::string>& names) {
        fs::create_directories(root_ / "freedesktop" / "stereo");
        for (const std::string& name : names)
            EXPECT_TRUE(Files::writeAtomically(root_ / "freedesktop" / "stereo" / (name + ".oga"), "OggS"));
    }
    fs::path path() const { return root_.path(); }
    fs::path file(const std::string& name) const { return root_ / "freedesktop" / "stereo" / (name + ".oga"); }

private:
    TestFolder root_;
};

struct Played {
    std::shared_ptr<SoundSink> sink;
    // Shared with the beep callback, so the count can still be read once the sink is gone; atomic,
    // so a beep may come from another thread.
    std::shared_ptr<std::atomic<int>> beeps = std::make_shared<std::atomic<int>>(0);
};

Played sinkOver(const Players& players, const ThemeFolder& theme) {
    Played played;
    ThemeSounds::Options options;
    options.searchPath = [path = players.path()] { return path; };
    // The missing folder comes first, so a theme file is found only if the search goes on past it.
    options.soundFolders = [folder = theme.path()] { return std::vector<fs::path>{"/nonexistent/sounds", folder}; };
    options.beep = [beeps = played.beeps] { ++*beeps; };
    played.sink = ThemeSounds::sink(std::move(options));
    return played;
}

}  // namespace

TEST(ThemeSounds, EachNameHasItsFreedesktopSound) {
    EXPECT_EQ(ThemeSounds::freedesktopName("Tink"), "message");
    EXPECT_EQ(ThemeSounds::freedesktopName("Funk"), "dialog-warning");
    EXPECT_EQ(ThemeSounds::freedesktopName("beep"), "bell");
    EXPECT_EQ(ThemeSounds::freedesktopName("Glass"), "bell");
}

TEST(ThemeSounds, LibcanberrasPlayerIsAskedForTheThemesName) {
    Players players;
    players.add("canberra-gtk-play");
    // Present but expected to stay unasked: the exact log below would show a line from it.
    players.add("paplay");
    ThemeFolder theme({"message", "dialog-warning"});
    Played played = sinkOver(players, theme);
    played.sink->play("Tink");
    played.sink->play("Funk");
    // Waits while the sink is still alive, so the sounds must play without its destruction pushing
    // them out. The second sound's name is awaited because the log is written in order.
    ASSERT_TRUE(pumpUntil([&] { return players.asked().find("dialog-warning") != std::string::npos; }));
    EXPECT_EQ(players.asked(), "canberra-gtk-play -i message -d Tavrin Kelvane\n"
                               "canberra-gtk-play -i dialog-warning -d Tavrin Kelvane\n");
    played.sink.reset();  // waits for what is still queued
    EXPECT_EQ(*played.beeps, 0);
}

TEST(ThemeSounds, WithoutItOrWhenItFailsTheSoundServerPlaysTheThemesFile) {
    // Without the first player each sound logs one line; with it failing, two: its own attempt,
    // then paplay with the theme's file.
    for (const bool failingCanberra : {false, true}) {
        Players players;
        if (failingCanberra) players.add("canberra-gtk-play", 1);
        players.add("paplay");
        ThemeFolder theme({"dialog-warning", "bell"});
        Played played = sinkOver(players, theme);
        played.sink->play("Funk");
        played.sink->play("beep");
        // Has to come before the log and the beeps are read, as it waits for both queued sounds.
        played.sink.reset();
        const std::string canberra = failingCanberra ? "canberra-gtk-play -i dialog-warning -d Tavrin Kelvane\n" : "";
        const std::string canberraBell = failingCanberra ? "canberra-gtk-play -i bell -d Tavrin Kelvane\n" : "";
        EXPECT_EQ(players.asked(), canberra + "paplay -- " + theme.file("dialog-warning").string() + "\n" + canberraBell +
                                       "paplay -- " + theme.file("bell").string() + "\n")
            << failingCanberra;
        EXPECT_EQ(*played.beeps, 0);
    }
}

TEST(ThemeSounds, ItBeepsWhereNoPlayerCanPlayTheSound) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> players;
        std::vector<std::string> themeFiles;
    };
    // "Tink" asks for "message", so in the second case a theme with only "bell" leaves paplay
    // nothing to play.
    const std::vector<Case> cases = {
        {"no player", {}, {"message"}},
        {"the sound server's player without the theme's file", {{"paplay", 0}}, {"bell"}},
        {"both players failing", {{"canberra-gtk-play", 1}, {"paplay", 1}}, {"message"}},
    };
    for (const Case& c : cases) {
        Players players;
        for (const auto& [program, status] : c.players) players.add(program, status);
        ThemeFolder theme(c.themeFiles);
        Played played = sinkOver(players, theme);
        played.sink->play("Tink");
        played.sink.reset();
        // One beep for the sound, not one for each player that failed.
        EXPECT_EQ(*played.beeps, 1) << c.what;
    }
}

// Sounds do not pile up behind a player that takes long: past four waiting, a new one is
// dropped rather than queued.
TEST(ThemeSounds, ASlowPlayerDropsSoundsBeyondFourWaiting) {
    TestFolder bin;
    // Each run of the player loops until this file exists, which holds the queue full while the
    // sounds are asked for.
    const fs::path gate = bin / "go";
    ASSERT_TRUE(Files::writeAtomically(bin / "canberra-gtk-play",
                                       "#!/bin/sh\nwhile [ ! -e '" + gate.string() + "' ]; do sleep 0.05; done\necho x >> '" +
                                           (bin / "asked").string() + "'\n"));
    ASSERT_EQ(::chmod((bin / "canberra-gtk-play").c_str(), 0755), 0);
    ThemeSounds::Options options;
    options.searchPath = [path = bin.path().string()] { return path; };
    options.soundFolders = [] { return std::vector<fs::path>{}; };
    options.beep = [] {};
    std::shared_ptr<SoundSink> sink = ThemeSounds::sink(std::move(options));
    for (int i = 0; i < 10; ++i) sink->play("Tink");
    // Must come before the reset, which would otherwise wait for a player that never ends.
    ASSERT_TRUE(Files::writeAtomically(gate, ""));
    sink.reset();
    // Of ten sounds four are played and six dropped, so the one already playing counts among the
    // four.
    EXPECT_EQ(Files::read(bin / "asked").value_or(""), "x\nx\nx\nx\n");
}

}  // namespace themeSoundsTest
