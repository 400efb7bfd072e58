/*
 * Parses Sparkle appcast XML into items and picks the update to offer from them. The tests wrap
 * item fragments in one feed, compare what appcastItems keeps field by field, then pass whole
 * feeds to bestSparkleItem, which weighs build, channel and minimum system version. A malformed
 * document gives no result from either function.
 */
#include "VantorCore/Updates/AppcastReader.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <gtest/gtest.h>

namespace appcastReaderTest {
namespace {

using Item = AppUpdates::AppcastReader::Item;

std::string feed(const std::string& items) {
    // The channel has a version of its own, 999, outside the items. A reader that took it in would
    // show it as a build.
    return R"(<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>)"
           "<sparkle:version>999</sparkle:version>" + items + "</channel></rss>";
}

TEST(AppcastReader, ReadsVersionsFromAttributesAndElementsInDocumentOrder) {
    // The third item has build 7 on its enclosure, then a blank sparkle:version and a version
    // under another prefix; neither may replace the 7.
    auto items = AppUpdates::appcastItems(feed(
        R"(<item><enclosure url="https://x/a" sparkle:version="120" sparkle:shortVersionString="1.2"/></item>)"
        "<item><sparkle:version>\n  130 \n</sparkle:version><sparkle:shortVersionString>1.3</sparkle:shortVersionString>"
        "<sparkle:releaseNotesLink><![CDATA[https://x/notes]]></sparkle:releaseNotesLink>"
        "<sparkle:minimumSystemVersion>14.5</sparkle:minimumSystemVersion><sparkle:channel/></item>"
        R"(<item><sparkle:shortVersionString>2.0</sparkle:shortVersionString><enclosure sparkle:version="7"/>)"
        "<sparkle:version>   </sparkle:version><other:version>8</other:version></item>"
        "<item><title>no version</title></item>"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 4u);
    EXPECT_EQ((*items)[0], (Item{"120", "1.2", std::nullopt, std::nullopt, false}));
    // Trimmed; a CDATA link is not read; an empty channel element still counts.
    EXPECT_EQ((*items)[1], (Item{"130", "1.3", std::nullopt, "14.5", true}));
    // An enclosure without a short version keeps the element's; blank text keeps the build.
    EXPECT_EQ((*items)[2], (Item{"7", "2.0", std::nullopt, std::nullopt, false}));
    // An item without a version is still listed, with an empty build.
    EXPECT_EQ((*items)[3], (Item{"", std::nullopt, std::nullopt, std::nullopt, false}));
}

TEST(AppcastReader, DropsAnOuterItemThatIsStillOpen) {
    // The inner item opens before the outer one has closed. Only the inner one comes out, and the
    // outer build 1 is not merged into it.
    auto items = AppUpdates::appcastItems(feed("<item><sparkle:version>1</sparkle:version><item>"
                                               "<sparkle:version>2</sparkle:version></item></item>"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().build, "2");
}

TEST(AppcastReader, RefusesMalformedDocumentsAndEntityDeclarations) {
    // The item is never closed, so there is no list at all, not even a partial one.
    EXPECT_FALSE(AppUpdates::appcastItems("<rss><channel><item></channel>"));
    EXPECT_FALSE(AppUpdates::appcastItems(R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
                                          "<rss><item><sparkle:version>&x;</sparkle:version></item></rss>"));
}

TEST(SparkleItem, ChoosesTheNewestBuildOutsideChannelsThatTheSystemMayRun) {
    const std::string appcast = feed(
        "<item><sparkle:version>120</sparkle:version></item>"
        "<item><sparkle:version>130</sparkle:version><sparkle:shortVersionString>first</sparkle:shortVersionString></item>"
        "<item><sparkle:version>130</sparkle:version><sparkle:shortVersionString>second</sparkle:shortVersionString></item>"
        "<item><sparkle:version>125</sparkle:version></item>"
        "<item><sparkle:version>200</sparkle:version><sparkle:channel>beta</sparkle:channel></item>"
        "<item><sparkle:version>150</sparkle:version><sparkle:minimumSystemVersion>15.0</sparkle:minimumSystemVersion></item>"
        "<item><sparkle:version>140</sparkle:version><sparkle:minimumSystemVersion>14.5</sparkle:minimumSystemVersion></item>");
    // On 14.5.0, build 200 is out for its channel and 150 for its minimum of 15.0. That leaves
    // 140, whose minimum of 14.5 is met by equality.
    auto onSystem = AppUpdates::bestSparkleItem(appcast, AppUpdates::OsVersion{14, 5, 0});
    ASSERT_TRUE(onSystem);
    EXPECT_EQ(onSystem->build, "140");
    // Without a system version (Linux), every minimum counts as met.
    auto anywhere = AppUpdates::bestSparkleItem(appcast, std::nullopt);
    ASSERT_TRUE(anywhere);
    EXPECT_EQ(anywhere->build, "150");
    // Both items are build 130 and only the first has a short version, so that text tells which
    // one won: on a tie the earlier item stays.
    auto equal = AppUpdates::bestSparkleItem(feed("<item><sparkle:version>130</sparkle:version><sparkle:shortVersionString>"
                                                  "first</sparkle:shortVersionString></item><item><sparkle:version>130"
                                                  "</sparkle:version></item>"),
                                             std::nullopt);
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->short_, "first");
    // An empty channel element rules an item out just as a named channel does, which leaves
    // nothing to offer.
    EXPECT_FALSE(AppUpdates::bestSparkleItem(feed("<item><sparkle:channel/><sparkle:version>1</sparkle:version></item>"),
                                             std::nullopt));
    EXPECT_FALSE(AppUpdates::bestSparkleItem("not xml", std::nullopt));
}

}  // namespace
}  // namespace appcastReaderTest
