/*
 * Runs the built tool's testflight command in a scratch home and store and compares its printed
 * answers word for word. Each call of run is a new process, so what one command saves reaches the
 * next only through files on disk. The key tests cover the two ids, which the tool saves, and the
 * .p8 file, which it only reads. The watch tests add and remove awaited uploads, at the end from
 * many processes at once.
 */
#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace testflightCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::Ran;

class Testflight : public ::testing::Test {
protected:
    // Safe to call from several threads, as it only reads dir and builds its arguments locally.
    Ran run(const std::vector<std::string>& words) {
        std::vector<std::string> args = {"testflight"};
        args.insert(args.end(), words.begin(), words.end());
        return tavvantest::runTavvan(args, {{"HOME", (dir / "home").string()}, {"TAVVAN_STORE_DIR", (dir / "store").string()}});
    }
    std::string p8(const std::string& id) const { return (dir / "home/.appstoreconnect/private_keys").string() + "/AuthKey_" + id + ".p8"; }
    // Both arguments go into a shell line unquoted. This lets algorithm carry several options, but
    // the id and the folder's path must hold no spaces. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void makeKey(const std::string& id, const std::string& algorithm) {
        fs::create_directories(dir / "home/.appstoreconnect/private_keys");
        ASSERT_EQ(std::system(("openssl genpkey " + algorithm + " -out " + p8(id) + " 2>/dev/null").c_str()), 0);
    }
    TestFolder dir;
};

TEST_F(Testflight, KeyNeedsTwoPlainIdsAndTheP8) {
    // One id, three ids, an id with path characters and one of 65 characters. All are refused as
    // wrong usage before any key file is looked for.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"key", "A"}, {"key", "A", "B", "C"}, {"key", "../x", "I"}, {"key", std::string(65, 'A'), "I"}}) {
        const Ran ran = run(words);
        EXPECT_EQ(ran.status, 2) << words[1];
        EXPECT_EQ(ran.out, "tavvan testflight key KEY_ID ISSUER_ID\n");
    }
    const Ran missing = run({"key", "K1", "ISS"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "No " + p8("K1") + ": put the key's .p8 there first.\n");
    // A key without its .p8 must not be saved, and the next answer confirms that no key is set.
    EXPECT_FALSE(fs::exists(dir / "store/testflight.json"));
    EXPECT_EQ(run({}).out, "No App Store Connect key: TestFlight apps are listed without a check.\n");
}

TEST_F(Testflight, SavesTheIdsAndSaysWhetherTheKeyIsUsable) {
    makeKey("EC1", "-algorithm EC -pkeyopt ec_paramgen_curve:P-256");
    EXPECT_EQ(run({"key", "EC1", "ISS"}).out, "Saved: TestFlight builds of this team's apps are checked.\n");
    // A word the command does not know gives the same status answer as no word at all.
    EXPECT_EQ(run({"anything"}).out, "Key EC1: ready.\n");
    // A valid private key of the wrong kind: openssl writes it without error, yet the tool accepts
    // only the EC one as ready.
    makeKey("RSA1", "-algorithm RSA -pkeyopt rsa_keygen_bits:2048");
    EXPECT_EQ(run({"key", "RSA1", "ISS"}).out, "Saved, but the .p8 could not be read as a key.\n");
    // The ids were saved in spite of the warning, so RSA1 has replaced EC1.
    EXPECT_EQ(run({}).out, "Key RSA1: its .p8 is missing or unreadable (" + p8("RSA1") + ").\n");
    EXPECT_EQ(run({"off"}).out, "Removed: TestFlight apps are listed without a check. The .p8 was not touched.\n");
    EXPECT_TRUE(fs::exists(p8("RSA1")));
    EXPECT_FALSE(fs::exists(dir / "store/testflight.json"));
}

TEST_F(Testflight, WatchTakesANameAndALife) {
    // The words between the app's id and --for are joined into its name, "My App". Without a name,
    // as for com.y below, the id is shown instead.
    const Ran watched = run({"watch", "com.x", "My", "App", "--for", "10m"});
    EXPECT_EQ(watched.status, 0);
    EXPECT_EQ(watched.out, "Watching com.x, but there is no App Store Connect key yet (tavvan testflight key KEY_ID ISSUER_ID): "
                           "nothing can be asked.\n");
    run({"watch", "com.y"});
    EXPECT_EQ(run({"watching"}).out, "My App  waiting\ncom.y  waiting\n");
    EXPECT_EQ(run({"watch", "--for", "1h"}).status, 2);
    const Ran badLife = run({"watch", "com.z", "--for", "soon"});
    EXPECT_EQ(badLife.status, 2);
    EXPECT_EQ(badLife.out, "--for takes a time such as 45m or 2h.\n");
    // Removing something that was never watched is no error, but leaving out the id is.
    EXPECT_EQ(run({"unwatch", "com.never"}).out, "Not watched any more.\n");
    EXPECT_EQ(run({"unwatch"}).status, 2);
    run({"unwatch", "com.x"});
    run({"unwatch", "com.y"});
    EXPECT_EQ(run({"watching"}).out, "No upload is watched.\n");
}

TEST_F(Testflight, ParallelWatchesAndUnwatchesLoseNothing) {
    // These are added one after another, so all ten exist before the parallel removals begin.
    for (int i = 0; i < 10; ++i) run({"watch", "com.gone" + std::to_string(i)});
    std::vector<std::thread> runs;
    for (int i = 0; i < 10; ++i) {
        // i is captured by value, since the loop changes it while the thread runs. Twenty
        // processes now edit one list: an update written over another's would drop a com.app or
        // bring back a com.gone.
        runs.emplace_back([this, i] { run({"watch", "com.app" + std::to_string(i)}); });
        runs.emplace_back([this, i] { run({"unwatch", "com.gone" + std::to_string(i)}); });
    }
    for (std::thread& t : runs) t.join();
    const std::string listed = run({"watching"}).out;
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(listed.find("com.app" + std::to_string(i) + "  waiting\n"), std::string::npos) << listed;
        EXPECT_EQ(listed.find("com.gone" + std::to_string(i) + "  "), std::string::npos) << listed;
    }
}

}  // namespace
}  // namespace testflightCommandTest
