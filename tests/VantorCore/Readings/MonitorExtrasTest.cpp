/*
 * Writes MonitorExtras to the store form of JSON and reads it back, checking that absent members
 * stay absent and present ones return unchanged. Members are independent optionals, so an empty
 * object is valid input.
 */
#include "VantorCore/Readings/MonitorExtras.hpp"

#include <gtest/gtest.h>

namespace monitorExtrasTest {
namespace {

Date when(int s = 0) { return Date(std::chrono::seconds(1'700'000'000 + s)); }

}  // namespace

TEST(MonitorExtras, OnlyThePresentMembersAreWritten) {
    MonitorExtras e;
    e.latency = Latency{2.5, {2.5}, 0, 1, when()};
    // The latency initializer lists the last time, samples, failures, attempts and date, whereas
    // the JSON keys are sorted alphabetically.
    EXPECT_EQ(*Json::toJson(e, Json::Form::store),
              R"({"latency":{"attempts":1,"date":"2023-11-14T22:13:20Z","failures":0,"lastMs":2.5,"samples":[2.5]}})");

    auto empty = Json::fromJson<MonitorExtras>("{}", Json::Form::store);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->drives || empty->devices || empty->latency || empty->publicAddress || empty->hdds ||
                 empty->hddsWaiting || empty->noSMART);
}

TEST(MonitorExtras, RoundTripsInTheStoreForm) {
    MonitorExtras e;
    // fromLog returns an optional that is dereferenced unchecked, so the bytes must be a log it
    // accepts.
    auto drive = *DriveHealth::fromLog("Acme", std::vector<std::uint8_t>(512, 1));
    drive.serial = "S1";
    drive.isInternal = true;
    e.drives = std::vector{drive};
    e.devices = std::vector{DeviceBattery{"Buds", "headphones", std::nullopt, 80, 70, 50}};
    e.latency = Latency{std::nullopt, {1, 2}, 1, 3, when(1)};
    e.publicAddress = PublicAddress{"198.51.100.4", when(2)};
    HDDHealth hdd;
    hdd.id = "d1";
    hdd.name = "Backup";
    hdd.date = when(3);
    e.hdds = std::vector{hdd};
    e.hddsWaiting = std::vector<std::string>{"Archive"};
    e.noSMART = std::vector<std::string>{"USB Stick"};

    auto json = Json::toJson(e, Json::Form::store);
    ASSERT_TRUE(json);
    auto back = Json::fromJson<MonitorExtras>(*json, Json::Form::store);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->drives, e.drives);
    EXPECT_EQ(back->devices, e.devices);
    EXPECT_EQ(back->latency, e.latency);
    EXPECT_EQ(back->publicAddress, e.publicAddress);
    EXPECT_EQ(back->hdds, e.hdds);
    EXPECT_EQ(back->hddsWaiting, e.hddsWaiting);
    EXPECT_EQ(back->noSMART, e.noSMART);
    // Writing the result again must give the same text, which also catches a field that equality
    // might not compare.
    EXPECT_EQ(Json::toJson(*back, Json::Form::store), json);
}

TEST(MonitorExtras, NonFiniteLatencyIsNotWritten) {
    MonitorExtras e;
    // The infinity sits inside the sample list while the last time is empty, so list elements must
    // be checked too; one of them fails the entire document.
    e.latency = Latency{std::nullopt, {std::numeric_limits<double>::infinity()}, 0, 1, when()};
    EXPECT_FALSE(Json::toJson(e, Json::Form::store));
}

}  // namespace monitorExtrasTest
