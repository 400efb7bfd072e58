/*
 * Checks how the main power source is picked and described from a battery under /sys and UPSs
 * reported by upsd, and how long a UPS's shutdown thresholds are kept. The first tests feed
 * description maps and text straight to the parsing functions. Later ones run
 * PowerReading::current on a Machine, whose fake upsd counts requests and whose uptime moves only
 * when the test moves it, so expiry is tested without waiting. The last one lets several threads
 * ask one cache at the same time.
 */
#include "VantorCore/Readings/PowerReading.hpp"
#include "VantorCore/Readings/Sensors.hpp"
#include "VantorCore/Readings/UPSShutdownCache.hpp"

#include "FakeUpsd.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace powerReadingTest {
namespace {

using PowerSources::Description;

Description ups(int current, const char* state = "AC Power") {
    return {{"Type", "UPS"}, {"Current Capacity", current}, {"Power Source State", state}, {"Name", "Rack"}};
}
Description battery(int current) { return {{"Type", "InternalBattery"}, {"Current Capacity", current}}; }

TEST(PowerReading, FromOneDescription) {
    struct Case {
        const char* what;
        Description description;
        std::optional<PowerReading> reading;
    };
    using K = PowerReading::Kind;
    // The percentage is current over maximum with the fraction dropped: 50 of 80 is 62.5 and reads
    // 62. A maximum of 0 must not be divided by, so the capacity is then taken as it is. A missing
    // capacity, or one of the wrong type such as the text "50", reads as 0, and a charging value
    // of 1 is not true.
    const Case cases[] = {
        {"scaled by the maximum", {{"Type", "UPS"}, {"Current Capacity", 50}, {"Max Capacity", 80}},
         PowerReading{K::ups, "", 62, false, false, {}, {}}},
        {"maximum 0: as it is", {{"Type", "InternalBattery"}, {"Current Capacity", 50}, {"Max Capacity", 0}},
         PowerReading{K::battery, "", 50, false, false, {}, {}}},
        {"no maximum counts 100", {{"Type", "InternalBattery"}, {"Current Capacity", 73}},
         PowerReading{K::battery, "", 73, false, false, {}, {}}},
        {"on battery with minutes",
         {{"Type", "UPS"}, {"Power Source State", "Battery Power"}, {"Time to Empty", 12}, {"Is Charging", true}},
         PowerReading{K::ups, "", 0, true, true, 12, {}}},
        {"minutes -1 on battery", {{"Type", "UPS"}, {"Power Source State", "Battery Power"}, {"Time to Empty", -1}},
         PowerReading{K::ups, "", 0, true, false, {}, {}}},
        {"minutes 0 on battery", {{"Type", "UPS"}, {"Power Source State", "Battery Power"}, {"Time to Empty", 0}},
         PowerReading{K::ups, "", 0, true, false, {}, {}}},
        {"minutes on mains ignored", {{"Type", "UPS"}, {"Power Source State", "AC Power"}, {"Time to Empty", 30}},
         PowerReading{K::ups, "", 0, false, false, {}, {}}},
        {"other state", {{"Type", "UPS"}, {"Power Source State", "Off Line"}}, PowerReading{K::ups, "", 0, false, false, {}, {}}},
        {"capacity of the wrong type", {{"Type", "UPS"}, {"Current Capacity", "50"}, {"Is Charging", 1}},
         PowerReading{K::ups, "", 0, false, false, {}, {}}},
        {"not present", {{"Type", "UPS"}, {"Is Present", false}}, std::nullopt},
        {"present", {{"Type", "UPS"}, {"Is Present", true}, {"Name", "Rack"}}, PowerReading{K::ups, "Rack", 0, false, false, {}, {}}},
        {"other type", {{"Type", "Battery"}}, std::nullopt},
        {"type not a text", {{"Type", 1}}, std::nullopt},
        {"no type", {{"Current Capacity", 50}}, std::nullopt},
    };
    // Minutes are kept only on battery and above 0, so -1, 0 and any figure given on mains leave
    // them empty. An absent source, or a type other than the two known ones, gives no reading at
    // all.
    for (const Case& c : cases) EXPECT_EQ(PowerReading::fromDescription(c.description), c.reading) << c.what;
}

TEST(PowerReading, TheMainSourceIsTheFirstUps) {
    // A UPS wins over a battery listed before it, and among UPSs the order decides, not the
    // charge: 90 is taken because it comes first.
    EXPECT_EQ(PowerReading::main({battery(40), ups(90), ups(10)})->percent, 90);
    EXPECT_EQ(PowerReading::main({battery(40), ups(90)})->kind, PowerReading::Kind::ups);
    // A UPS marked as not present is passed over, which lets the battery behind it become the main
    // source.
    Description gone = ups(90);
    gone["Is Present"] = false;
    EXPECT_EQ(PowerReading::main({gone, battery(40)})->kind, PowerReading::Kind::battery);
    EXPECT_EQ(PowerReading::main({{{"Type", "Other"}}}), std::nullopt);
    EXPECT_EQ(PowerReading::main({}), std::nullopt);
}

TEST(PowerReading, ShutdownThresholdsFromText) {
    struct Case {
        const char* text;
        std::optional<UPSShutdown> thresholds;
    };
    // haltlevel fills the first field, haltremain the second and haltafter the third, each only
    // when its line says "on". A value of 0 counts as not set, and a repeated setting overwrites
    // the earlier one, so 20 then 30 gives 30. Tabs, a plus sign and a carriage return are
    // accepted.
    const Case cases[] = {
        {"UPS Power:\n haltlevel on 50\n haltafter off 5\n haltremain on 10\n", UPSShutdown{50, 10, {}}},
        {"haltlevel on 0\nhaltafter on 5", UPSShutdown{{}, {}, 5}},
        {"haltlevel on 20\nhaltlevel on 30", UPSShutdown{30, {}, {}}},
        {"haltlevel\ton\t+15\r\n", UPSShutdown{15, {}, {}}},
        {"haltlevel on -5\nhaltremain on 1x\nhaltafter on\nhaltremain On 5\n", std::nullopt},
        {"haltlevel on 99999999999", std::nullopt},
        {"sleep on 5\n", std::nullopt},
        {"", std::nullopt},
    };
    // Negative numbers, trailing characters as in "1x", a missing number, "On" with a capital and
    // a number too big for a 32-bit int are each ignored. When no line sets anything, the result
    // is no thresholds instead of an empty struct.
    for (const Case& c : cases) EXPECT_EQ(UPSShutdown::parse(c.text), c.thresholds) << c.text;
}

TEST(PowerReading, JsonForm) {
    PowerReading r{PowerReading::Kind::ups, "Rack", 80, true, false, {}, {}};
    // Empty optionals are left out of the text, so minutesLeft and shutdown show up only once they
    // are set below.
    EXPECT_EQ(Json::toJson(r, Json::Form::store), R"({"charging":false,"kind":"ups","name":"Rack","onBattery":true,"percent":80})");
    r.minutesLeft = 12;
    r.shutdown = UPSShutdown{20, {}, {}};
    std::string text = *Json::toJson(r, Json::Form::store);
    EXPECT_EQ(text, R"({"charging":false,"kind":"ups","minutesLeft":12,"name":"Rack","onBattery":true,"percent":80,"shutdown":{"percent":20}})");
    EXPECT_EQ(Json::fromJson<PowerReading>(text, Json::Form::store), r);
    // "charging" is missing here, and a field that is not optional has no fallback: the whole
    // reading is refused.
    EXPECT_EQ(Json::fromJson<PowerReading>(R"({"kind":"ups","name":"","percent":1,"onBattery":false})", Json::Form::store),
              std::nullopt);
}

// The machine as the readings see it: a battery from a fixture /sys, UPSs from a upsd of
// the test's own, uptime in the test's hand.
struct Machine {
    // Members are initialised in the order they are declared, and where asks upsd for its address,
    // so upsd has to stay above it.
    FakeUpsd upsd;
    double uptime = 1000;
    UPSShutdownCache cache;
    PowerSources::Where where;

    // Both callbacks hold this, so a Machine must not be copied or moved. The cache is also built
    // before where, which the query reads, so the callbacks may run only after construction has
    // finished.
    explicit Machine(std::vector<FakeUpsd::Unit> units, std::filesystem::path sys = TAVRIN_FIXTURES "/sys/laptop")
        : upsd(std::move(units)),
          cache([this] { return UPSShutdown::query(where); }, [this] { return uptime; }),
          where{std::move(sys), upsd.server()} {}
};

TEST(PowerReading, AUpsIsTheMainSourceBesideTheBatteryWithThresholdsAskedOncePer300Seconds) {
    Machine m({{"rack", {{"ups.status", "OB DISCHRG"}, {"battery.charge", "76"}, {"battery.runtime", "1200"},
                         {"device.model", "Rack 1500"}, {"battery.charge.low", "20"}, {"battery.runtime.low", "180"}}}});
    // upsd reports runtimes in seconds and the reading holds minutes: 1200 becomes 20 minutes
    // left, and the low mark of 180 becomes 3. The battery of the /sys fixture is there too but
    // gives way to the UPS.
    auto r = PowerReading::current(m.where, m.cache);
    EXPECT_EQ(r, (PowerReading{PowerReading::Kind::ups, "Rack 1500", 76, true, false, 20, UPSShutdown{20, 3, {}}}));
    EXPECT_TRUE(PowerReading::upsOnBattery(m.where));
    EXPECT_EQ(m.upsd.asked("GET VAR"), 2);

    // At 299 seconds the cached thresholds still serve and the count of GET VAR stays at 2. One
    // second more makes them stale, and the next reading asks for both again, giving 4.
    m.uptime += 299;
    EXPECT_EQ(PowerReading::current(m.where, m.cache)->shutdown, (UPSShutdown{20, 3, {}}));
    EXPECT_EQ(m.upsd.asked("GET VAR"), 2);
    m.uptime += 1;
    PowerReading::current(m.where, m.cache);
    EXPECT_EQ(m.upsd.asked("GET VAR"), 4);
    // upsOnBattery never asks for thresholds.
    PowerReading::upsOnBattery(m.where);
    EXPECT_EQ(m.upsd.asked("GET VAR"), 4);
}

TEST(PowerReading, NoThresholdsAreCachedToo) {
    Machine m({{"rack", {{"ups.status", "OL"}, {"battery.charge", "100"}}}});
    EXPECT_EQ(PowerReading::current(m.where, m.cache)->shutdown, std::nullopt);
    m.uptime += 200;
    EXPECT_EQ(PowerReading::current(m.where, m.cache)->shutdown, std::nullopt);
    // The first answer held no thresholds, and that has to be remembered as well; otherwise a UPS
    // without them would be asked again at each reading. Two readings and one threshold query
    // account for the three LIST UPS requests.
    EXPECT_EQ(m.upsd.asked("GET VAR"), 2);
    EXPECT_EQ(m.upsd.asked("LIST UPS"), 3);
    EXPECT_FALSE(PowerReading::upsOnBattery(m.where));
}

TEST(PowerReading, WithoutUpsdTheBatteryIsTheMainSource) {
    Machine m({});
    std::uint16_t port;
    {
        // The listener is only there to obtain a port number. It is destroyed at the end of the
        // block, so that nothing of the test's own listens on the port when the reading tries it.
        LoopbackListener gone(AF_INET, SOCK_STREAM);
        port = gone.port();
    }
    m.where.ups.port = port;
    auto r = PowerReading::current(m.where, m.cache);
    EXPECT_EQ(r, (PowerReading{PowerReading::Kind::battery, "BAT0", 83, true, false, 240, {}}));
    EXPECT_FALSE(PowerReading::upsOnBattery(m.where));

    // A upsd that never answers costs its one-second bound, and no more: it would
    // otherwise keep the reading forever.
    m.where.ups = m.upsd.server();
    m.where.upsSeconds = 1.0;
    m.upsd.setSilent(true);
    auto start = std::chrono::steady_clock::now();
    r = PowerReading::current(m.where, m.cache);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r->kind, PowerReading::Kind::battery);
    // The lower bound shows that the wait really took place and the battery was not simply
    // returned at once; the upper one is wide so that a loaded machine does not fail the test.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 15.0);
    // With the battery as the main source there are no UPS thresholds to ask for.
    EXPECT_EQ(m.upsd.asked("GET VAR"), 0);
}

TEST(PowerReading, MainsOnlineMeansNotOnBatteryWhateverTheBatterySays) {
    TestFolder sys;
    auto write = [&](const std::string& file, const std::string& text) {
        // An ofstream does not create missing folders, so they come first. The stream is a
        // temporary and closes at the end of its statement, so the file is complete before
        // anything reads it.
        std::filesystem::create_directories((sys.path() / file).parent_path());
        std::ofstream(sys.path() / file) << text << "\n";
    };
    write("class/power_supply/ADP1/type", "Mains");
    write("class/power_supply/ADP1/online", "1");
    write("class/power_supply/BAT1/type", "Battery");
    write("class/power_supply/BAT1/status", "Discharging");
    write("class/power_supply/BAT1/capacity", "55");
    Machine m({}, sys.path());
    // The UPS side is made to refuse, so the reading can only come from the folder written above.
    m.upsd.setRefusing(true);
    auto r = PowerReading::current(m.where, m.cache);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, PowerReading::Kind::battery);
    // The adapter being online outweighs the battery's "Discharging"; going by the battery's
    // status alone would report a machine on mains as running on battery.
    EXPECT_FALSE(r->onBattery);
    EXPECT_EQ(r->percent, 55);
}

}  // namespace
}  // namespace powerReadingTest

namespace powerReadingTest {
namespace {

TEST(PowerReading, TheSensorReportCarriesAUpsButNeverTheBattery) {
    FakeUpsd upsd({{"rack", {{"ups.status", "OL"}, {"battery.charge", "97"}}}});
    Sensors::Sources sources;
    sources.sysRoot = TAVRIN_FIXTURES "/sys/laptop";
    sources.procRoot = TAVRIN_FIXTURES "/proc-net/laptop";
    // A folder that does not exist keeps the host's own configuration out of the report.
    sources.etcRoot = "/nonexistent/etc";
    sources.addresses = [] { return std::vector<NetLinks::Address>{}; };
    sources.ups = upsd.server();
    SensorReport report = Sensors::read(std::nullopt, SensorCounters{}, sources);
    ASSERT_TRUE(report.ups);
    EXPECT_EQ(report.ups->kind, PowerReading::Kind::ups);
    EXPECT_EQ(report.ups->percent, 97);
    // The fixture's battery has a field of its own in the report, apart from the UPS.
    EXPECT_EQ(report.battery->percent, 83);

    // With no UPS left, the ups field has to be empty. PowerReading::main would fall back to the
    // battery here, which the report must not do.
    upsd.setUnits({});
    EXPECT_FALSE(Sensors::read(std::nullopt, SensorCounters{}, sources).ups);
}

}  // namespace
}  // namespace powerReadingTest

namespace powerReadingTest {
namespace {

// The uptime is fixed at 50, so an answer cannot grow stale during the test and a second query
// could only come from callers that did not wait for the first.
TEST(PowerReading, CallersThatFindTheThresholdsStaleWaitForOneQuery) {
    std::atomic<int> queries{0};
    UPSShutdownCache cache(
        [&] {
            ++queries;
            // The pause keeps the first query running long enough for the other threads to arrive
            // while the cache is still empty.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return std::optional<UPSShutdown>(UPSShutdown{25, {}, {}});
        },
        [] { return 50.0; });
    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            // Each thread counts its own success in an atomic, so the final 4 shows that the
            // callers that waited also got the thresholds and not an empty value.
            if (cache.get() == UPSShutdown{25, {}, {}}) ++answered;
        });
    }
    // All threads have to end before the counts are compared, and before the cache and counters
    // they hold by reference go out of scope.
    for (auto& t : callers) t.join();
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(answered, 4);
}

}  // namespace
}  // namespace powerReadingTest
