/*
 * Checks the text matching by which SimulatorUse decides whether a command uses a simulator and
 * which devices it means. Nothing is executed: argument lists, command texts and maps of udids to
 * names go in, and the results are compared whole. The devices() tests bring together rules that
 * the udids() and unique() tests check on their own: a udid counts wherever it stands and comes
 * back in upper case, while a name counts only if a single device bears it.
 */
#include "VantorCore/Simulators/SimulatorUse.hpp"

#include <gtest/gtest.h>

namespace simulatorUseTest {
namespace {

using Names = std::map<std::string, std::string>;
using Args = std::vector<std::string>;

const std::string udidA = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
const std::string udidB = "11111111-2222-3333-4444-555555555555";

TEST(SimulatorUse, InCommandTellsSimulatorCommandsFromOthers) {
    struct Case {
        Args arguments;
        bool uses;
    };
    // For xcodebuild either a simulator platform or SDK or a test word is enough, and plain
    // "build" has neither. The test word must stand alone up to a hyphen: "test-x" counts although
    // it is only a path, "tests" does not.
    const Case cases[] = {
        {{"xcodebuild", "-scheme", "App", "-destination", "platform=iOS Simulator,name=iPhone 15", "test"}, true},
        {{"xcrun", "simctl", "list"}, true},
        {{"xcodebuild", "test-without-building"}, true},
        {{"xcodebuild", "-scheme", "App", "test"}, true},
        {{"xcodebuild", "build"}, false},
        // Only the platform pattern folds case.
        {{"XCODEBUILD", "TEST"}, false},
        {{"SIMCTL", "list"}, false},
        {{"xcodebuild", "-destination", "PLATFORM=watchos simulator"}, true},
        {{"xcodebuild", "-sdk", "IPhoneSimulator", "build"}, true},
        // A word that merely contains the tool's name is not it.
        {{"mysimctl", "list"}, false},
        {{"simctl_helper"}, false},
        // A test word after a command separator belongs to another command.
        {{"xcodebuild", "build;", "make", "test"}, false},
        {{"xcodebuild", "build", "&&", "swift", "test"}, false},
        {{"xcodebuild", "-scheme", "tests"}, false},
        {{"xcodebuild", "build", "-resultBundlePath", "test-x"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        // The brackets show in a failure message where one argument ends and the next begins,
        // which matters for those with spaces inside.
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(SimulatorUse::inCommand(c.arguments), c.uses) << shown;
    }
}

TEST(SimulatorUse, InCommandWordBoundariesSeeUnicodeLetters) {
    // A letter outside ASCII joins the word, so the tool's name is not a word of its own.
    EXPECT_FALSE(SimulatorUse::inCommand({"ésimctl"}));
    // The quotation marks lie outside ASCII too, but they are not letters, so they end the word as
    // a space would.
    EXPECT_TRUE(SimulatorUse::inCommand({"«simctl»"}));
}

TEST(SimulatorUse, BootTargetsKeepOrderAndDropQuotes) {
    // Quotes hold a target with a space together and are then removed. Each boot command in the
    // text adds its own target.
    EXPECT_EQ(SimulatorUse::bootTargets("xcrun simctl boot \"iPhone 15\" && xcrun simctl boot " + udidA),
              (std::vector<std::string>{"iPhone 15", udidA}));
    // Booting the same device twice gives two entries, so a caller that wants each target once has
    // to drop the repeats.
    EXPECT_EQ(SimulatorUse::bootTargets("simctl boot 'iPad Air' ; simctl boot 'iPad Air'"),
              (std::vector<std::string>{"iPad Air", "iPad Air"}));
    // Any run of blanks or tabs may stand between the words, and a semicolon ends an unquoted
    // target even without a space before it.
    EXPECT_EQ(SimulatorUse::bootTargets("simctl   boot\tX;ls"), (std::vector<std::string>{"X"}));
    EXPECT_TRUE(SimulatorUse::bootTargets("xcrun simctl boot").empty());
    // The separator after "boot" must not be taken for the name of a device.
    EXPECT_TRUE(SimulatorUse::bootTargets("xcrun simctl boot ; echo").empty());
    EXPECT_TRUE(SimulatorUse::bootTargets("simctl shutdown all").empty());
}

TEST(SimulatorUse, UdidsAreUpperCasedWithDuplicatesKept) {
    const std::string lowerA = "0a1b2c3d-4e5f-6789-abcd-ef0123456789";
    EXPECT_EQ(SimulatorUse::udids("boot " + lowerA), (std::vector<std::string>{udidA}));
    // Both spellings become the same upper-case text, and the list still has one entry for each
    // place found.
    EXPECT_EQ(SimulatorUse::udids(udidA + " and " + lowerA), (std::vector<std::string>{udidA, udidA}));
    // Without word boundaries a longer run yields its udid-shaped part.
    EXPECT_EQ(SimulatorUse::udids("FF" + udidB + "99"), (std::vector<std::string>{udidB}));
    // The last group has 11 digits where a udid has 12, so there is no match at all, not even a
    // partial one.
    EXPECT_TRUE(SimulatorUse::udids("0A1B2C3D-4E5F-6789-ABCD-EF012345678").empty());
}

TEST(SimulatorUse, UniqueKeepsNamesOfExactlyOneDevice) {
    // A name borne by two devices is dropped altogether, not kept once, because it cannot tell
    // which of them is meant.
    EXPECT_EQ(SimulatorUse::unique({{"U1", "iPhone 15"}, {"U2", "iPhone 15"}, {"U3", "iPad"}}), (std::set<std::string>{"iPad"}));
    EXPECT_TRUE(SimulatorUse::unique({}).empty());
}

TEST(SimulatorUse, DevicesByNameOnlyWhenUniqueAndProperlyEnded) {
    const Names names{{"U1", "iPhone 15"}, {"U2", "iPhone 15"}, {"U3", "iPad"}};
    struct Case {
        std::string argument;
        Names expected;
    };
    // After "name=" the device name must be followed by the end of the text, a comma, a quote or a
    // space with a dash. In "iPad Pro" a space and a letter follow, so the argument may name a
    // different device and nothing is reported. Without "name=" only the quoted form counts. The
    // first row is empty because U1 and U2 share the name.
    const Case cases[] = {
        {"platform=iOS Simulator,name=iPhone 15", {}},
        {"name=iPad", {{"U3", "iPad"}}},
        {"platform=iOS Simulator,name=iPad,OS=17.0", {{"U3", "iPad"}}},
        {"name=iPad\"", {{"U3", "iPad"}}},
        {"name=iPad' -x", {{"U3", "iPad"}}},
        {"name=iPad -quiet", {{"U3", "iPad"}}},
        {"name=iPad Pro", {}},
        {"name=iPadOS", {}},
        {"open \"iPad\" now", {{"U3", "iPad"}}},
        {"iPad", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SimulatorUse::devices({c.argument}, names), c.expected) << c.argument;
}

TEST(SimulatorUse, DevicesByUdidAlwaysCount) {
    // The second key is in lower case while the command below spells that udid in upper case, so
    // the lookup has to try both forms; the result has the upper-case key.
    const Names names{{udidA, "iPhone 15"}, {"0a1b2c3d-0000-0000-0000-000000000000", "Lower"}};
    // A known udid takes its name, an unknown one is named by itself, a udid known only
    // in lower case takes that entry.
    EXPECT_EQ(SimulatorUse::devices({"-destination", "id=" + udidA, udidB, "x 0A1B2C3D-0000-0000-0000-000000000000"}, names),
              (Names{{udidA, "iPhone 15"}, {udidB, udidB}, {"0A1B2C3D-0000-0000-0000-000000000000", "Lower"}}));
    EXPECT_TRUE(SimulatorUse::devices({}, names).empty());
    EXPECT_TRUE(SimulatorUse::devices({"xcodebuild", "test"}, {}).empty());
}

TEST(SimulatorUse, NamesWithPatternCharactersMatchLiterally) {
    // These names are full of characters with a meaning in regular expressions. Used unescaped,
    // the parentheses and brackets would stop the first name from matching itself.
    const Names names{{"U1", "Phone (2nd) [x]+*?"}, {"U2", "a.b"}, {"U3", "tab\there"}};
    EXPECT_EQ(SimulatorUse::devices({"name=Phone (2nd) [x]+*?,OS=1"}, names), (Names{{"U1", "Phone (2nd) [x]+*?"}}));
    EXPECT_EQ(SimulatorUse::devices({"name=a.b"}, names), (Names{{"U2", "a.b"}}));
    // An unescaped dot would match the X here and report U2 by mistake.
    EXPECT_TRUE(SimulatorUse::devices({"name=aXb"}, names).empty());
    EXPECT_EQ(SimulatorUse::devices({"name=tab\there"}, names), (Names{{"U3", "tab\there"}}));
    // Device keys in lower case come back upper-cased.
    EXPECT_EQ(SimulatorUse::devices({"name=Mini"}, {{"abcdef", "Mini"}}), (Names{{"ABCDEF", "Mini"}}));
}

TEST(SimulatorUse, ToolsAreTheThreeSimulatorTools) {
    // The set is compared whole, so a tool added to it or taken out fails here.
    EXPECT_EQ(SimulatorUse::tools(), (std::set<std::string>{"simctl", "xcodebuild", "xctest"}));
}

}  // namespace

}  // namespace simulatorUseTest
