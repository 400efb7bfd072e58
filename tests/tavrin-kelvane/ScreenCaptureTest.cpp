// `tavrin-kelvane --screen-capture N PNG` on a virtual display of its own, and
// `--screen-shrink SIZE PNG JPG` without one: the pictures the assistant connector sends.

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screenCaptureTest {
namespace {

// Only one screen, number 0, is set up. -a picks a free server number, so runs side by side don't
// collide, and -s takes the server's options as a single argument.
Bounded::Result onDisplay(const std::vector<std::string>& arguments, const std::string& screen = "1920x1080x24") {
    std::vector<std::string> all{"-a", "-s", "-screen 0 " + screen, TAVRIN_KELVANE_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Bounded::run("/usr/bin/xvfb-run", all, 120);
}

TEST(ScreenCapture, TheDisplayIsTakenAndShrunkIntoAJpegThatFits) {
    TestFolder folder;
    const std::string png = (folder / "s.png").string();
    const std::string jpg = (folder / "s.jpg").string();
    // Displays count from 1 here: the only screen is 1. At 3840 wide it exceeds the 1600 asked for
    // below, so shrinking has real work.
    const Bounded::Result captured = onDisplay({"--screen-capture", "1", png}, "3840x2160x24");
    ASSERT_EQ(captured.status, 0) << captured.errors;
    std::optional<std::string> picture = Files::read(png);
    ASSERT_TRUE(picture);
    // Byte 0 of a PNG is 0x89, so the letters start at 1.
    EXPECT_EQ(picture->substr(1, 3), "PNG");

    const Bounded::Result shrunk = Bounded::run(TAVRIN_KELVANE_BINARY, {"--screen-shrink", "1600", png, jpg}, 120);
    ASSERT_EQ(shrunk.status, 0) << shrunk.errors;
    std::optional<std::string> jpeg = Files::read(jpg);
    ASSERT_TRUE(jpeg);
    // A JPEG opens with FF D8, then the FF of its next marker.
    EXPECT_EQ(jpeg->substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_LE(jpeg->size(), 700'000u);
}

TEST(ScreenCapture, ADisplayThatIsNotThereAndBadArgumentsFail) {
    TestFolder folder;
    const std::string png = (folder / "s.png").string();
    const Bounded::Result missing = onDisplay({"--screen-capture", "5", png});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("no display 5"), std::string::npos) << missing.errors;
    EXPECT_FALSE(Files::read(png));
    // The input is missing here too, so 2 rather than 1 shows that the bad size decides the
    // status.
    EXPECT_EQ(Bounded::run(TAVRIN_KELVANE_BINARY, {"--screen-shrink", "big", png, png}, 60).status, 2);
    // Well-formed arguments, but the failed capture left no PNG to read.
    EXPECT_EQ(Bounded::run(TAVRIN_KELVANE_BINARY, {"--screen-shrink", "1600", png, (folder / "s.jpg").string()}, 60).status, 1);
}

}  // namespace
}  // namespace screenCaptureTest
