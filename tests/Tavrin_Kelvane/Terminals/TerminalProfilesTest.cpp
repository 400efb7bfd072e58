// The profile store: what a first run has, what it makes of stored lists (also damaged
// ones), finding schemes by name, writing a chosen scheme into a profile, importing
// scheme files and the recent list.

#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

namespace TerminalProfilesTest {
namespace {

namespace fs = std::filesystem;

// Each Store owns one folder, and the settings document lives inside it, so tests never see each
// other's values. Calling open() twice on one Store therefore stands for two runs of the program
// over the same stored data.
struct Store {
    TestFolder folder;
    bool dark = true;

    UserDefaults defaults() const { return *UserDefaults::open("com.plorva.TavrinVantor", folder.path()); }
    // The lambda captures this and reads dark when it is called, so a test may change dark after
    // opening. The Store must stay where it is and outlive every TerminalProfiles it returned.
    TerminalProfiles open() const {
        return TerminalProfiles(defaults(), [this] { return dark; });
    }
    // Puts raw bytes under a key without going through TerminalProfiles, which is how a test
    // plants a list the store itself would never write.
    void store(const char* key, const std::string& json) const { defaults().set(key, DefaultsData{json}); }
    std::vector<fs::path> setAside(const std::string& key) const {
        std::vector<fs::path> found;
        // rfind with position 0 is a "starts with" test: "terminalProfiles.bad-1" counts for the
        // key terminalProfiles, while the settings document and files set aside for other keys do
        // not.
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (e.path().filename().string().rfind(key + ".bad-", 0) == 0) found.push_back(e.path());
        return found;
    }
};

// Starts from standard() so that every field not named here holds a valid default. The id is
// overwritten because standard() makes up its own, and the tests need one they can look up.
TerminalProfile named(std::string id, std::string scheme, std::optional<std::string> light = std::nullopt) {
    TerminalProfile p = TerminalProfile::standard();
    p.id = std::move(id);
    p.scheme = std::move(scheme);
    p.lightScheme = std::move(light);
    return p;
}

TEST(TerminalProfiles, AFirstRunHasTheStandardProfileAndWritesNothing) {
    Store s;
    TerminalProfiles store = s.open();
    ASSERT_EQ(store.profiles().size(), 1u);
    const TerminalProfile& p = store.profiles().front();
    EXPECT_EQ(p.name, "Обычный");
    EXPECT_EQ(p.scheme, "Kelvane Dark");
    EXPECT_EQ(p.fontName, "");
    EXPECT_EQ(p.fontSize, 13);
    EXPECT_EQ(p.cursorStyle(), CursorStyle::blinkBlock);
    EXPECT_EQ(p.scrollbackLines, 10000);
    EXPECT_EQ(store.defaultID(), p.id);
    EXPECT_TRUE(store.imported().empty());
    EXPECT_TRUE(store.recent().empty());
    // A profile made for a first run exists in memory only until something changes, so not even an
    // empty settings document may appear.
    EXPECT_FALSE(fs::exists(s.defaults().file()));
    // As nothing was written, a second open makes its own standard profile with a new id. An id
    // from an unsaved first run must not be relied on later.
    EXPECT_NE(s.open().profiles().front().id, p.id);
}

TEST(TerminalProfiles, StoredListsComeBackWithFormerSchemeNamesMapped) {
    Store s;
    {
        // This store goes away at the end of the block, so what is checked below must have come
        // from the stored document and not from memory.
        TerminalProfiles store = s.open();
        TerminalProfile p = named("A", "Vantor Dark", "Vantor Light");
        p.lineSpacing = 1.3;
        p.triggers.push_back({"T", "error", "bell", "", true});
        // The future default "A" is put second. Taking the first profile instead of looking up the
        // default id would return "B" and fail below.
        store.setProfiles({named("B", "Dracula"), p});
        store.setDefaultID("A");
    }
    // The former name "Vantor Dark" maps to "Kelvane Dark", which is also the next entry. After
    // mapping, the list would hold that name twice, so three stored names become two, in their old
    // order.
    s.defaults().set("terminalRecentSchemes", DefaultsTexts{{"Vantor Dark", "Kelvane Dark", "Dracula"}});
    TerminalProfiles store = s.open();
    ASSERT_EQ(store.profiles().size(), 2u);
    EXPECT_EQ(store.profiles()[1].scheme, "Kelvane Dark");
    EXPECT_EQ(store.profiles()[1].lightScheme, "Kelvane Light");
    EXPECT_EQ(store.profiles()[1].lineSpacing, 1.3);
    EXPECT_EQ(store.profiles()[1].triggers.size(), 1u);
    EXPECT_EQ(store.defaultProfile().id, "A");
    // An id that no profile has leads to the default profile, not to the first in the list and not
    // to an error.
    EXPECT_EQ(store.profile(std::string("nobody")).id, "A");
    EXPECT_EQ(store.recent(), (std::vector<std::string>{"Kelvane Dark", "Dracula"}));
}

// One element that does not decode costs the whole list for this run, but the stored
// value is kept beside the settings document before the next change replaces it.
TEST(TerminalProfiles, AnUndecodableElementGivesTheStandardProfileAndSurvivesTheNextChange) {
    struct Case {
        const char* name;
        std::string stored;
    };
    // The store writes a valid list first, and each damaged text differs from it in one place, so
    // a refusal can only come from that place.
    Store good;
    {
        TerminalProfiles store = good.open();
        store.setProfiles({named("A", "Dracula"), named("B", "Dracula")});
    }
    std::string valid = good.defaults().data("terminalProfiles")->bytes;
    std::string noTriggers = valid;
    // rfind picks the last match, so only the second profile loses its triggers and the first
    // stays whole. The 14 is the length of the removed text, comma included; the result is still
    // well-formed JSON.
    noTriggers.replace(noTriggers.rfind(",\"triggers\":[]"), 14, "");
    std::string badFontSize = valid;
    // Replaces the first 13.0 by the text "13": the JSON still parses, but the value has the wrong
    // type. This relies on the number being written with its decimal place.
    badFontSize.replace(badFontSize.find("13.0"), 4, "\"13\"");
    for (const Case& c : {Case{"second lacks triggers", noTriggers}, Case{"font size as text", badFontSize},
                          Case{"not JSON", "[{"}, Case{"not a list", "{}"}}) {
        SCOPED_TRACE(c.name);
        Store s;
        s.store("terminalProfiles", c.stored);
        TerminalProfiles store = s.open();
        ASSERT_EQ(store.profiles().size(), 1u);
        EXPECT_EQ(store.profiles().front().name, "Обычный");
        EXPECT_EQ(s.defaults().data("terminalProfiles")->bytes, c.stored) << "loading writes nothing";
        // Saving the profile unchanged still counts as a change. It is the first write after the
        // failed load, so the old bytes have to be moved aside before it.
        store.update(store.profiles().front());
        auto aside = s.setAside("terminalProfiles");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Files::read(aside.front()), c.stored);
        // The copy may hold whatever the settings held, so it must be readable and writable by its
        // owner and by nobody else.
        EXPECT_EQ(fs::status(aside.front()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(s.defaults().data("terminalProfiles")->bytes, c.stored);
        // The stored value now decodes, having been written by the store itself, so a second
        // change must not produce a second copy.
        store.update(store.profiles().front());
        EXPECT_EQ(s.setAside("terminalProfiles").size(), 1u) << "kept once";
    }
    // Asks for the newest entry only, which after the loop belongs to its last case. The entry
    // names the key, not the file it went to.
    auto log = VantorStore::recentActions(1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, "document_set_aside");
    EXPECT_EQ(log.front().name, "terminalProfiles");
}

TEST(TerminalProfiles, AnUnreadableSchemeListIsKeptAsideToo) {
    Store s;
    // This is well-formed JSON, but its only element has an empty ansi list and is not accepted as
    // a scheme, so the imported list comes up empty.
    s.store("terminalSchemes", R"([{"name":"X","ansi":[],"foreground":"FFFFFF","background":"000000","cursor":"FFFFFF"}])");
    TerminalProfiles store = s.open();
    EXPECT_TRUE(store.imported().empty());
    // Replacing an empty list by an empty list is still a write that would destroy the stored
    // text, so it has to set that text aside first. Only the key being written is affected.
    store.setImported({});
    EXPECT_EQ(s.setAside("terminalSchemes").size(), 1u);
    EXPECT_TRUE(s.setAside("terminalProfiles").empty());
}

TEST(TerminalProfiles, SchemesAreFoundBuiltInFirstThenImportedThenTheCollection) {
    Store s;
    TerminalProfiles store = s.open();
    // A lookup never comes back empty-handed. A caller who needs to know whether the name exists
    // must compare the returned name with the one asked for.
    TerminalScheme unknown = store.scheme("No Such Scheme");
    EXPECT_EQ(unknown.name, "Kelvane Dark");
    EXPECT_EQ(unknown.background, "1E1E1E");
    EXPECT_EQ(store.scheme("Vantor Light").name, "Kelvane Light");

    // Shares its name with a built-in scheme but has different colours, so comparing whole schemes
    // shows which of the two was found.
    TerminalScheme mine{"Dracula", std::vector<std::string>(16, "111111"), "EEEEEE", "222222", "EEEEEE", "3A5A8C",
                        std::nullopt, std::nullopt};
    store.setImported({mine});
    EXPECT_NE(store.scheme("Dracula"), mine) << "a built-in name always finds the built-in scheme";
    ASSERT_FALSE(TerminalProfiles::collection().empty());
    TerminalScheme fromCollection = TerminalProfiles::collection().front();
    EXPECT_EQ(store.scheme(fromCollection.name), fromCollection);
    // The same colours now go under a name from the collection, so one lookup can tell imported
    // from collection as well.
    mine.name = fromCollection.name;
    store.setImported({mine});
    EXPECT_EQ(store.scheme(fromCollection.name), mine) << "an imported scheme hides the collection's";
}

TEST(TerminalProfiles, AChosenSchemeGoesToTheSlotTheProfileShowsNow) {
    // light, slot and dark are the input; scheme and lightScheme are what the profile must hold
    // afterwards. Every case starts from "Kelvane Dark" as the main scheme and chooses "Solarized
    // Dark".
    struct Case {
        const char* name;
        std::optional<std::string> light;
        std::optional<TerminalProfiles::Slot> slot;
        bool dark;
        std::string scheme;
        std::optional<std::string> lightScheme;
    };
    using Slot = TerminalProfiles::Slot;
    // A profile without a light scheme shows its one scheme in both appearances. Choosing for dark
    // only must therefore copy the old "Kelvane Dark" into the light slot, or the light appearance
    // would change too. With no slot given, the light slot is written only if there is a light
    // scheme and light is showing; a given slot counts whatever is showing.
    for (const Case& c : {
             Case{"always", "Kelvane Light", Slot::always, true, "Solarized Dark", std::nullopt},
             Case{"dark keeps the old as light", std::nullopt, Slot::dark, true, "Solarized Dark", "Kelvane Dark"},
             Case{"dark keeps a light", "Kelvane Light", Slot::dark, false, "Solarized Dark", "Kelvane Light"},
             Case{"light", std::nullopt, Slot::light, true, "Kelvane Dark", "Solarized Dark"},
             Case{"none without light", std::nullopt, std::nullopt, false, "Solarized Dark", std::nullopt},
             Case{"none, dark showing", "Kelvane Light", std::nullopt, true, "Solarized Dark", "Kelvane Light"},
             Case{"none, light showing", "Kelvane Light", std::nullopt, false, "Kelvane Dark", "Solarized Dark"},
         }) {
        SCOPED_TRACE(c.name);
        Store s;
        s.dark = c.dark;
        TerminalProfiles store = s.open();
        store.setProfiles({named("P", "Kelvane Dark", c.light)});
        std::vector<std::string> reapplied;
        // Must be set before setScheme, which calls it. Comparing with a one-element list also
        // proves it is called exactly once; in the light cases the recorded main scheme is still
        // "Kelvane Dark".
        store.reapply = [&](const TerminalProfile& p) { reapplied.push_back(p.scheme); };
        store.setScheme("Solarized Dark", std::string("P"), c.slot);
        EXPECT_EQ(store.profiles().front().scheme, c.scheme);
        EXPECT_EQ(store.profiles().front().lightScheme, c.lightScheme);
        EXPECT_EQ(reapplied, std::vector<std::string>{c.scheme});
        EXPECT_EQ(store.recent(), std::vector<std::string>{"Solarized Dark"});
        EXPECT_EQ(s.open().profiles().front().lightScheme, c.lightScheme) << "written";
    }
}

TEST(TerminalProfiles, TheRecentListMovesAChosenNameFirstAndKeepsEight) {
    Store s;
    TerminalProfiles store = s.open();
    for (int i = 1; i <= 8; ++i) store.noteRecent("S" + std::to_string(i));
    // S6 is already in the list, so it moves to the front and the length stays eight.
    store.noteRecent("S6");
    EXPECT_EQ(store.recent(), (std::vector<std::string>{"S6", "S8", "S7", "S5", "S4", "S3", "S2", "S1"}));
    // A ninth name pushes out the one at the end, here S1, which was used longest ago.
    store.noteRecent("S9");
    EXPECT_EQ(store.recent(), (std::vector<std::string>{"S9", "S6", "S8", "S7", "S5", "S4", "S3", "S2"}));
    EXPECT_EQ(s.open().recent(), store.recent());
}

TEST(TerminalProfiles, ImportingAFileReplacesTheSameNameAndRefusesWhatItCannotRead) {
    Store s;
    TerminalProfiles store = s.open();
    std::string kitty;
    // The i % 10 keeps each colour at six digits: color12 becomes #102032.
    for (int i = 0; i < 16; ++i) kitty += "color" + std::to_string(i) + " #10203" + std::to_string(i % 10) + "\n";
    // Cursor and selection are left out on purpose: the cursor then takes the foreground colour
    // and the selection a fixed one, as checked below.
    kitty += "foreground #EEEEEE\nbackground #101010\n";
    ASSERT_TRUE(Files::writeAtomically(s.folder / "Night Owl.conf", kitty));
    ASSERT_TRUE(Files::writeAtomically(s.folder / "Other.conf", kitty));
    ASSERT_TRUE(store.importScheme(s.folder / "Night Owl.conf"));
    ASSERT_TRUE(store.importScheme(s.folder / "Other.conf"));
    // The name comes from the file name without its extension, so this meets the first import
    // again. The old entry goes and the new one is appended: Night Owl, Other becomes Other, Night
    // Owl.
    std::optional<TerminalScheme> again = store.importScheme(s.folder / "Night Owl.conf");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, "Night Owl");
    EXPECT_EQ(again->cursor, "EEEEEE");
    EXPECT_EQ(again->selection, "3A5A8C");
    ASSERT_EQ(store.imported().size(), 2u);
    EXPECT_EQ(store.imported().back().name, "Night Owl");

    ASSERT_TRUE(Files::writeAtomically(s.folder / "Plain.txt", "hello\n"));
    EXPECT_FALSE(store.importScheme(s.folder / "Plain.txt"));
    EXPECT_FALSE(store.importScheme(s.folder / "Missing.conf"));
    // It begins with the same text that imported above, and the padding alone already reaches the
    // limit, so the size is what gets it refused.
    std::string huge = kitty + std::string(TerminalProfiles::largestSchemeFile, '#');
    ASSERT_TRUE(Files::writeAtomically(s.folder / "Huge.conf", huge));
    EXPECT_FALSE(store.importScheme(s.folder / "Huge.conf"));
    EXPECT_EQ(store.imported().size(), 2u);
}

TEST(TerminalProfiles, ColourTextsReadAsNumbersAndEverythingElseAsBlack) {
    struct Case {
        const char* text;
        Rgb rgb;
    };
    // The whole text must be a hexadecimal number that fits 32 bits, with one plus sign allowed,
    // and the low 24 bits give the colour. FF3A5A8C loses its top byte and gives 58, 90, 140;
    // 1FF3A5A8C needs 33 bits and gives black. A leading # is not stripped.
    for (const Case& c : {Case{"3A5A8C", {58, 90, 140}}, Case{"#3A5A8C", {}}, Case{"", {}}, Case{"3A5A8G", {}},
                          Case{"+FFFFFF", {255, 255, 255}}, Case{"FF3A5A8C", {58, 90, 140}}, Case{"1FF3A5A8C", {}},
                          Case{"-1", {}}, Case{"++FF", {}}}) {
        EXPECT_EQ(colorFromHex(c.text), c.rgb) << c.text;
    }
}

TEST(TerminalProfiles, CursorTextsAndBlinkingGiveTheSixStyles) {
    TerminalProfile p = TerminalProfile::standard();
    struct Case {
        const char* cursor;
        bool blink;
        CursorStyle style;
    };
    // An unknown cursor text such as "beam" falls back to the block, and the blink flag still
    // decides between steady and blinking.
    for (const Case& c : {Case{"block", true, CursorStyle::blinkBlock}, Case{"block", false, CursorStyle::steadyBlock},
                          Case{"underline", true, CursorStyle::blinkUnderline},
                          Case{"underline", false, CursorStyle::steadyUnderline}, Case{"bar", true, CursorStyle::blinkBar},
                          Case{"bar", false, CursorStyle::steadyBar}, Case{"beam", false, CursorStyle::steadyBlock}}) {
        p.cursor = c.cursor;
        p.cursorBlink = c.blink;
        EXPECT_EQ(p.cursorStyle(), c.style) << c.cursor << c.blink;
    }
}

}  // namespace
}  // namespace TerminalProfilesTest
