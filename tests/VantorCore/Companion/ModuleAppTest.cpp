/*
 * Pins the catalogue of companion apps and the rules that tie stored settings to them. The update
 * host comes from settings passed to catalogue(), and the feed and page addresses are built from
 * it and the module id. The import tests address modules by position, so they depend on the order
 * that the first test checks.
 */
#include "VantorCore/Companion/ModuleApp.hpp"

#include <gtest/gtest.h>

namespace moduleAppTest {
namespace {

const SelfUpdate::Settings site{"updates.example.org", "", {}};

TEST(ModuleApp, CatalogueListsTheFourModulesInOrderOnOneHost) {
    const std::vector<ModuleApp> all = ModuleApp::catalogue(site);
    // Fatal on purpose: the loop indexes three parallel arrays of four entries by the catalogue's
    // position.
    ASSERT_EQ(all.size(), 4u);
    const char* ids[] = {"bar", "dock", "notch", "day"};
    const char* names[] = {"Corvel", "Pallen", "Lintra", "Sennet"};
    const char* files[] = {"corvel", "pallen", "lintra", "sennet"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(all[i].id, ids[i]);
        EXPECT_EQ(all[i].name(), names[i]);
        EXPECT_EQ(all[i].bundleID(), std::string("com.plorva.") + names[i]);
        EXPECT_EQ(all[i].product.fileName, files[i]);
        EXPECT_EQ(all[i].product.feed, std::string("https://updates.example.org/apps/") + ids[i] + "/version.json");
        EXPECT_EQ(all[i].page, std::string("https://updates.example.org/apps/") + ids[i] + "/");
        EXPECT_EQ(all[i].connectedKey(), std::string("moduleConnected.") + ids[i]);
        EXPECT_FALSE(all[i].product.formerName);
        // Compares each pair, so two modules that were equal by mistake would be noticed as well.
        for (std::size_t j = 0; j < all.size(); ++j) EXPECT_EQ(all[i] == all[j], i == j);
        const ModuleApp copy = all[i];
        EXPECT_EQ(copy, all[i]);
        EXPECT_EQ(std::hash<ModuleApp>()(copy), std::hash<ModuleApp>()(all[i]));
    }
    EXPECT_TRUE(ModuleApp::unreleased().empty());
    // Without a configured host the feed stays empty instead of becoming an address with a gap in
    // it.
    EXPECT_EQ(ModuleApp::catalogue({})[0].product.feed, "");
    // The lookup needs no settings and goes by the exact id; a capital letter already yields a
    // null pointer.
    ASSERT_NE(ModuleApp::find("notch"), nullptr);
    EXPECT_EQ(ModuleApp::find("notch")->name(), "Lintra");
    EXPECT_EQ(ModuleApp::find("Notch"), nullptr);
}

TEST(ModuleApp, ImportedKeysBelongToTheFormerFeatureOfTheirModule) {
    const std::vector<ModuleApp> all = ModuleApp::catalogue(site);
    // Keys are claimed by how they begin, with case respected: menuBarSections and menuBar itself
    // match, xmenuBar and ToolsShown do not. Status item keys that the system stores count only
    // when they carry this app's own item name, so the generic Item-0 is left alone. No row
    // belongs to the last two modules.
    struct Case {
        const char* key;
        bool bar, dock, notch, day;
    } cases[] = {
        {"menuBarSections", true, false, false, false},
        {"menuBar", true, false, false, false},
        {"NSStatusItem Visible Item-0", false, false, false, false},
        {"NSStatusItem Preferred Position TavrinVantorAlwaysHidden", true, false, false, false},
        {"NSStatusItem Visible TavrinVantorHidden", true, false, false, false},
        {"toolsShown", false, true, false, false},
        {"ToolsShown", false, false, false, false},
        {"xmenuBar", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ModuleApp::importedKey(c.key, all[0]), c.bar);
        EXPECT_EQ(ModuleApp::importedKey(c.key, all[1]), c.dock);
        EXPECT_EQ(ModuleApp::importedKey(c.key, all[2]), c.notch);
        EXPECT_EQ(ModuleApp::importedKey(c.key, all[3]), c.day);
    }
}

TEST(ModuleApp, FormerFeatureWasOnOnlyForATrueFlag) {
    const std::vector<ModuleApp> all = ModuleApp::catalogue(site);
    using Settings = std::vector<std::pair<std::string, DefaultsValue>>;
    // Only a Boolean true counts; the text "true" and the number 1 do not. For the dock one tool
    // switched on is enough, even beside another that is off. The menuBar key shows that the two
    // rules differ: it is imported for the bar, yet does not prove that the bar was on.
    struct Case {
        const char* name;
        Settings settings;
        bool bar, dock;
    } cases[] = {
        {"empty", {}, false, false},
        {"sections on", {{"menuBarSections", true}}, true, false},
        {"sections off", {{"menuBarSections", false}}, false, false},
        {"sections as text", {{"menuBarSections", std::string("true")}}, false, false},
        {"sections as number", {{"menuBarSections", std::int64_t{1}}}, false, false},
        {"one tool off, one on", {{"toolsA", false}, {"toolsB", true}}, false, true},
        {"tools not flags", {{"toolsA", std::string("yes")}, {"toolsB", std::int64_t{1}}}, false, false},
        {"other keys on", {{"menuBar", true}, {"Tools", true}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModuleApp::wasOn(all[0], c.settings), c.bar);
        EXPECT_EQ(ModuleApp::wasOn(all[1], c.settings), c.dock);
        EXPECT_FALSE(ModuleApp::wasOn(all[2], c.settings));
        EXPECT_FALSE(ModuleApp::wasOn(all[3], c.settings));
    }
}

}  // namespace
}  // namespace moduleAppTest
