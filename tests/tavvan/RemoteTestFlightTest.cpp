// Opening TestFlight on a paired device's request: nothing here comes from TestFlight, and
// the answer comes before any file under the path is opened.

#include "TestFolder.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

namespace remoteTestFlightTest {
namespace {

TEST(RemoteTestFlight, EveryPathIsNotFromTestFlightAndNoFileIsOpened) {
    TestFolder dir;
    const std::filesystem::path app = dir / "Tool.app";
    std::filesystem::create_directories(app / "Contents");
    // Opening this for reading would block until a writer comes.
    ASSERT_EQ(::mkfifo((app / "Contents/Info.plist").c_str(), 0600), 0);
    for (const std::string& path : {app.string(), std::string("/nowhere/Tool.app"), std::string("")}) {
        auto answer = std::async(std::launch::async, [&] { return RemoteServices::openTestFlight(path); });
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << path;
        const RemoteResult r = answer.get();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "This app was not installed from TestFlight");
        EXPECT_EQ(r.messageRu, "Эта программа установлена не из TestFlight");
        EXPECT_EQ(r.messageHe, "היישום הזה לא הותקן מ-TestFlight");
    }
}

}  // namespace
}  // namespace remoteTestFlightTest
