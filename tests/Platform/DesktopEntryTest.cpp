/*
 * Feeds literal entry text, escape sequences and Exec strings to DesktopEntry's functions and
 * compares the results with literals. Parsing comes first, then the two steps on a single value:
 * resolving its backslash escapes, and splitting a command line to find its program.
 */
#include "Platform/DesktopEntry.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DesktopEntryTest, ReadsTheUnlocalisedKeysOfTheEntryGroupOnly) {
    // Several lines compete for each key. The localised Name is passed over, and the next one wins
    // with its spaces around the equals sign, its \s escape and its carriage return resolved.
    // Hidden sits in the action group, so it must not reach the entry.
    auto entry = DesktopEntry::parse(
        "# comment\n[Desktop Entry]\nName[de]=Feuerfuchs\nName = Fire\\sfox\r\nName=Second\nExec=firefox %u\n"
        "NoDisplay=true\n[Desktop Action new]\nExec=other\nHidden=true\n[Desktop Entry]\nName=Again\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Fire fox");
    EXPECT_EQ(entry->exec, "firefox %u");
    EXPECT_FALSE(entry->type);
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);

    // Keys before any group header yield no entry at all, just as empty text does.
    EXPECT_FALSE(DesktopEntry::parse("Name=No group\nExec=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));

    // A line too long to be an entry's is skipped whole; bytes that are not UTF-8 are kept.
    auto longLine = DesktopEntry::parse("[Desktop Entry]\nName=" + std::string(5000, 'x') + "\nName=Caf\xe9\nHidden=true");
    ASSERT_TRUE(longLine);
    EXPECT_EQ(longLine->name, "Caf\xe9");
    EXPECT_TRUE(longLine->hidden);
}

TEST(DesktopEntryTest, AnAutostartEntryIsOffOnlyWhenItSaysFalse) {
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nName=A\n")->autostartEnabled);
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n")->autostartEnabled);
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n")->autostartEnabled);
    // The first of a repeated key counts, as for every key.
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nX-GNOME-Autostart-enabled=false\n")
                    ->autostartEnabled);
}

TEST(DesktopEntryTest, ValueEscapes) {
    EXPECT_EQ(DesktopEntry::unescaped("a\\sb\\\\c\\td\\q\\"), "a b\\c\td\\q\\");
}

TEST(DesktopEntryTest, ProgramOfAnExecValue) {
    struct Case {
        const char* exec;
        std::optional<std::string> program;
    };
    // A leading env is stepped over with its options and assignments, and -u takes HOME along as
    // its argument. Where only a field code, assignments or an empty quoted word remain, there is
    // no program.
    const Case cases[] = {
        {"firefox %u", "firefox"},
        {"  /usr/bin/zoom  %U", "/usr/bin/zoom"},
        {"env BAMF_DESKTOP_FILE_HINT=/x QT=1 /snap/bin/spotify %U", "/snap/bin/spotify"},
        {"/usr/bin/env -u HOME --ignore-environment A=b tool", "tool"},
        {"\"/opt/My Tools/bin/tool\" --x", "/opt/My Tools/bin/tool"},
        {"\"/opt/a\\\"b\" c", "/opt/a\"b"},
        {"%U", std::nullopt},
        {"env A=1", std::nullopt},
        {"", std::nullopt},
        {"\"\" x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopEntry::program(c.exec), c.program) << c.exec;
    // Quotes join with the text that touches them, so "b c"d is one word, and two spaces make no
    // empty word between them.
    EXPECT_EQ(DesktopEntry::execWords("a \"b c\"d  e"), (std::vector<std::string>{"a", "b cd", "e"}));
}

}  // namespace
