/*
 * Checks which entries in a home folder Uninstall::leftovers offers for an app, and which paths
 * Uninstall::isSafeLeftover accepts. Each test plants files through UninstallFixture, describes
 * the apps by hand with app(), and compares the found paths, order included, with an expected
 * list. An entry can match by identifier or by name, and byName tells the two apart. The other
 * installed apps are passed along because they can claim an entry or a name.
 */
#include "VantorCore/Relocation/Uninstall.hpp"

#include "UninstallFixture.hpp"

#include <gtest/gtest.h>

namespace uninstallLeftoversTest {
namespace {

namespace fs = std::filesystem;
using Uninstall::App;
using Uninstall::Leftover;

// Sets the values these tests vary and leaves the rest empty or false. The initialisers go by
// position, so a member added in the middle of App would shift them.
App app(std::string name, std::string path, std::optional<std::string> id) {
    return App{std::move(name), std::move(path), std::move(id), {}, {}, {}, false};
}

// Keeps the order of the search, so a comparison with a literal vector checks the sorting as well
// as the contents.
std::vector<std::string> pathsOf(const std::vector<Leftover>& found) {
    std::vector<std::string> out;
    for (const Leftover& l : found) out.push_back(l.path);
    return out;
}

TEST(UninstallLeftovers, FindsEntriesByAPreciseIdentifierUnlessAnotherAppClaimsThem) {
    UninstallFixture fx;
    const App tool = app("Tool", "/opt/Tool", "com.example.tool");
    // The identifier has to be the whole name or be followed by a dot: com.example.tool.helper is
    // expected below, com.example.toolkit is not. The settings file is reported through its top
    // folder, not by itself.
    for (const std::string& path : {fx.config() + "/com.example.tool.conf", fx.cache() + "/com.example.tool",
                                    fx.data() + "/applications/com.example.tool.desktop",
                                    fx.config() + "/autostart/com.example.tool.desktop",
                                    fx.state() + "/com.example.tool.agent.service", fx.cache() + "/com.example.toolkit",
                                    fx.config() + "/com.example.tool.helper/settings"})
        UninstallFixture::file(path);
    fs::create_directories(fx.homePath() + "/.var/app/com.example.tool/data");

    const std::vector<Leftover> alone = Uninstall::leftovers(tool, {tool}, false, 20, fx.homePath());
    // Entries come folder by folder, sorted by path within each, and the sandbox container under
    // .var/app comes last.
    EXPECT_EQ(pathsOf(alone), (std::vector<std::string>{
                                  fx.cache() + "/com.example.tool",
                                  fx.config() + "/autostart/com.example.tool.desktop",
                                  fx.config() + "/com.example.tool.conf",
                                  fx.config() + "/com.example.tool.helper",
                                  fx.data() + "/applications/com.example.tool.desktop",
                                  fx.state() + "/com.example.tool.agent.service",
                                  fx.homePath() + "/.var/app/com.example.tool",
                              }));
    for (const Leftover& l : alone) EXPECT_FALSE(l.byName) << l.path;
    EXPECT_EQ(alone.front().folder, ".cache");
    EXPECT_EQ(alone.back().folder, ".var/app");

    // A longer identifier of another app takes its own entries; a shorter one has no say.
    const std::vector<App> others{tool, app("Agent", "/opt/Agent", "com.example.tool.agent"),
                                  app("Example", "/opt/Example", "com.example")};
    const std::vector<std::string> shared = pathsOf(Uninstall::leftovers(tool, others, false, 20, fx.homePath()));
    EXPECT_EQ(std::count(shared.begin(), shared.end(), fx.state() + "/com.example.tool.agent.service"), 0);
    // Seven entries were found alone, so six must remain. The identifier com.example is a prefix
    // of all seven names too, yet it takes none of them away.
    EXPECT_EQ(shared.size(), alone.size() - 1);
}

TEST(UninstallLeftovers, FindsFoldersNamedLikeTheAppOnlyByName) {
    UninstallFixture fx;
    // Go is there for the two-letter case at the end; Fold belongs to no app here and must not
    // turn up.
    for (const std::string& path : {fx.config() + "/Notes/a", fx.cache() + "/notes-app/a", fx.data() + "/Go/a",
                                    fx.config() + "/Fold/a", fx.data() + "/applications/notes-app.desktop"})
        UninstallFixture::file(path);
    // Unlike com.example.tool, this identifier has no dots, and a folder carrying it is expected
    // with byName set, just like one carrying the display name.
    const App notes = app("Notes", "/opt/Notes", "notes-app");
    std::vector<Leftover> found = Uninstall::leftovers(notes, {notes}, false, 20, fx.homePath());
    EXPECT_EQ(pathsOf(found), (std::vector<std::string>{fx.cache() + "/notes-app", fx.config() + "/Notes",
                                                         fx.data() + "/applications/notes-app.desktop"}));
    // The folders by name, for the owner to check; its own launcher by its identifier.
    EXPECT_TRUE(found[0].byName);
    EXPECT_TRUE(found[1].byName);
    EXPECT_FALSE(found[2].byName) << "a launcher left behind would start nothing";

    // Another app called notes keeps the name from being used; two letters are too few.
    const std::vector<App> others{notes, app("notes", "/opt/other", std::nullopt)};
    // The folder Notes drops out because both apps share that name once case is ignored. The two
    // notes-app entries stay, since that identifier belongs to the first app alone.
    EXPECT_EQ(pathsOf(Uninstall::leftovers(notes, others, false, 20, fx.homePath())),
              (std::vector<std::string>{fx.cache() + "/notes-app", fx.data() + "/applications/notes-app.desktop"}));
    const App go = app("Go", "/opt/Go", std::nullopt);
    // The folder Go exists and matches exactly, so the empty result comes from the length of the
    // name and not from a lack of candidates.
    EXPECT_TRUE(Uninstall::leftovers(go, {go}, false, 20, fx.homePath()).empty());
}

TEST(UninstallLeftovers, NamesMatchInAnyLetterCaseEachFolderOnce) {
    UninstallFixture fx;
    // FooApp and fooapp side by side need a case-sensitive file system. FOOAPP is a plain file and
    // still counts, while FooAppKit must not, because a name has to match whole.
    for (const std::string& path : {fx.config() + "/FooApp/a", fx.config() + "/fooapp/a", fx.cache() + "/FooApp/a",
                                    fx.data() + "/FooApp/a", fx.state() + "/FOOAPP", fx.data() + "/FooAppKit/a"})
        UninstallFixture::file(path);
    // Named after its folder, without a desktop entry.
    const App foo = app("fooapp", fx.homePath() + "/.local/opt/fooapp", std::nullopt);
    const std::vector<Leftover> found = Uninstall::leftovers(foo, {foo}, false, 20, fx.homePath());
    EXPECT_EQ(pathsOf(found), (std::vector<std::string>{fx.cache() + "/FooApp", fx.config() + "/FooApp",
                                                         fx.config() + "/fooapp", fx.data() + "/FooApp",
                                                         fx.state() + "/FOOAPP"}));
    for (const Leftover& l : found) EXPECT_TRUE(l.byName) << l.path;

    // Its desktop entry gives it the name FooApp and the identifier fooapp: the same folders, once.
    UninstallFixture::file(fx.data() + "/applications/fooapp.desktop");
    const App named = app("FooApp", foo.path, "fooapp");
    std::vector<std::string> expected = pathsOf(found);
    // Index 4 is after the cache, the two config folders and data/FooApp, and before state/FOOAPP.
    // Upper case sorts before lower case by byte value, so FooApp precedes applications within the
    // data folder.
    expected.insert(expected.begin() + 4, fx.data() + "/applications/fooapp.desktop");
    EXPECT_EQ(pathsOf(Uninstall::leftovers(named, {named}, false, 20, fx.homePath())), expected);

    // Another app called FOOAPP keeps the name from being used, in any case.
    EXPECT_EQ(pathsOf(Uninstall::leftovers(foo, {foo, app("FOOAPP", "/opt/FOOAPP", std::nullopt)}, false, 20,
                                           fx.homePath())),
              std::vector<std::string>{});
}

TEST(UninstallLeftovers, OffersNothingThroughALinkOrInTheSharedFolders) {
    UninstallFixture fx;
    const fs::path elsewhere = fx.root() / "elsewhere";
    UninstallFixture::file(elsewhere / "keep");
    fs::create_directories(fx.cache());
    fs::create_directory_symlink(elsewhere, fx.cache() + "/com.example.tool");
    UninstallFixture::file(fx.data() + "/TavrinVantor/x");
    UninstallFixture::file(fx.data() + "/keyrings/x");
    // The name fits the data folder TavrinVantor and the identifier fits the link in the cache, so
    // both would be found by matching alone. The empty list shows that each is turned down for
    // what it is.
    const App tool = app("TavrinVantor", "/opt/Tool", "com.example.tool");
    EXPECT_TRUE(Uninstall::leftovers(tool, {tool}, false, 20, fx.homePath()).empty());

    const std::string home = fx.homePath();
    fs::create_directories(fx.config() + "/real");
    fs::create_directory_symlink(fx.config() + "/real", fx.config() + "/linked");
    // Accepted paths may be spelled with doubled slashes, a dot, a trailing slash or "..", as long
    // as they lead to config/real. The refused ones are links, missing entries, the base folders
    // themselves, shared folders or their contents, places outside the searched folders, and a
    // relative path.
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {fx.config() + "/real", true},
        {fx.config() + "//./real/", true},
        {fx.config() + "/linked", false},
        {fx.cache() + "/com.example.tool", false},
        {fx.config(), false},
        {fx.config() + "/missing", false},
        {fx.config() + "/../.config/real", true},
        {fx.data() + "/TavrinVantor", false},
        {fx.data() + "/keyrings/x", false},
        {fx.data() + "/applications", false},
        {home, false},
        {home + "/Documents", false},
        {elsewhere.string(), false},
        {"relative/.config/real", false},
    };
    // Created before the loop so that these two are refused for where they are, not for being
    // absent.
    fs::create_directories(fx.data() + "/applications");
    fs::create_directories(home + "/Documents");
    for (const auto& c : cases) EXPECT_EQ(Uninstall::isSafeLeftover(c.path, home), c.safe) << c.path;
}

TEST(UninstallLeftovers, MeasuresAllButTheSandboxContainers) {
    UninstallFixture fx;
    UninstallFixture::file(fx.cache() + "/com.example.tool/blob", std::string(20000, 'x'));
    UninstallFixture::file(fx.homePath() + "/.var/app/com.example.tool/data/blob", std::string(20000, 'x'));
    const App tool = app("Tool", "/opt/Tool", "com.example.tool");
    const std::vector<Leftover> found = Uninstall::leftovers(tool, {tool}, true, 20, fx.homePath());
    ASSERT_EQ(found.size(), 2u);
    // A lower bound, as the measured size may exceed the 20000 bytes written. A size that was not
    // taken becomes 0 and fails here.
    EXPECT_GE(found[0].bytes.value_or(0), 20000);
    // The container holds a blob of the same size, so nullopt means "not measured", which differs
    // from a size of zero.
    EXPECT_EQ(found[1].bytes, std::nullopt) << found[1].path;
}

}  // namespace
}  // namespace uninstallLeftoversTest
