// `--add-mac -` in the copy that starts: the link comes whole from standard input, white
// space around it ignored, and the paired Macs' list keeps exactly the Mac's id, name and
// key; this machine's own link is refused.

#include "RunningApp.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/UserDefaults.hpp"
#include "RemoteCore/PairingInfo.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <gtest/gtest.h>

#include <set>

namespace addMacProgramTest {
namespace {

using runningApp::patience;
using runningApp::RunningApp;

std::optional<std::string> watched() {
    const std::optional<DefaultsData> data = UserDefaults::open(QueueGuardSettings::suite)->data("watchedMacs");
    return data ? std::optional<std::string>(data->bytes) : std::nullopt;
}

// Starts the program with `input` on standard input and ends it once it has sampled.
void addThrough(const std::string& input) {
    std::filesystem::remove(VantorStore::statusFile());
    RunningApp app({"--add-mac", "-"});
    ASSERT_TRUE(app.started());
    app.input(input);
    ASSERT_TRUE(pumpUntil([] { return runningApp::statusTime().has_value(); }, patience)) << app.err();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0) << app.err();
    EXPECT_EQ(app.out(), "");
}

TEST(AddMacFlag, TakesTheLinkFromStandardInputAndKeepsOnlyTheMacsIdNameAndKey) {
    UserDefaults::open(QueueGuardSettings::suite)->remove("watchedMacs");
    const std::string key(32, 'q');
    addThrough(" " + Remote::PairingInfo{"peer-mac-1", "Mac Studio", key, "CODE2345"}.link() + " \n");
    const std::optional<std::string> list = watched();
    ASSERT_TRUE(list);
    const Json::Value value = Json::Value::parse(*list, Json::Form::wire);
    const std::vector<Json::Value> macs = value.elements();
    ASSERT_EQ(macs.size(), 1u) << *list;
    std::set<std::string> keys;
    for (const auto& [name, member] : macs[0].members()) keys.insert(name);
    EXPECT_EQ(keys, (std::set<std::string>{"macID", "macName", "macKey"}));
    EXPECT_EQ(macs[0].member("macID")->asText(), "peer-mac-1");
    EXPECT_EQ(macs[0].member("macName")->asText(), "Mac Studio");
    EXPECT_EQ(macs[0].member("macKey")->asText(), Base64::encoded(key));

    // The program's own remote folder is this test's: its own link changes nothing.
    addThrough(Remote::PairingInfo{RemoteIdentity::macID(), "Этот", key, "CODE2345"}.link() + "\n");
    EXPECT_EQ(watched(), list);
    UserDefaults::open(QueueGuardSettings::suite)->remove("watchedMacs");
}

}  // namespace
}  // namespace addMacProgramTest
