/*
 * Checks how a UPS's output in watts is derived, first from single fields and lists of fields,
 * then from upsd variables and a fake upsd server. The small builders produce raw fields, which
 * the table test feeds to derive to compare watts, origin, load and rating. The later tests go
 * through fieldsOf and read, so they also depend on the scaling and the choices that the earlier
 * ones pin down.
 */
#include "VantorCore/Power/UPSMeter.hpp"

#include "FakeUpsd.hpp"

#include <gtest/gtest.h>

namespace upsMeterTest {
namespace {

using UPSMeter::Field;
using UPSMeter::Reading;

// The four values are usage, collection, raw number and unit exponent. With exponent 7 the raw
// number is already in the base unit, so the table can state plain watts.
Field active(std::int64_t raw, std::uint32_t exponent = 7) { return {52, 28, raw, exponent}; }
Field apparent(std::int64_t raw) { return {51, 28, raw, 7}; }
Field load(std::int64_t raw, std::uint32_t collection = 36) { return {53, collection, raw, 7}; }
// Collection 30 is the one the ratings are taken from first; 28 and 36 follow in that order.
Field rated(std::int64_t raw, std::uint32_t collection = 30, std::uint32_t exponent = 7) {
    return {68, collection, raw, exponent};
}

TEST(UPSMeter, ScalingByTheUnitExponent) {
    EXPECT_DOUBLE_EQ(UPSMeter::scaled(active(1230, 6)), 123.0);
    EXPECT_DOUBLE_EQ(UPSMeter::scaled(active(123, 7)), 123.0);
    // The exponent is a signed four-bit number counted from 7: 15 stands for -1, and -1 - 7 gives
    // 10^-8. Likewise 6 gives a tenth.
    EXPECT_DOUBLE_EQ(UPSMeter::scaled(active(5, 15)), 5e-8);
    EXPECT_DOUBLE_EQ(UPSMeter::scaled(active(5, 0x1F)), 5e-8);  // only the low 4 bits count
}

TEST(UPSMeter, DerivingAReading) {
    struct Case {
        const char* what;
        std::vector<Field> fields;
        // A reading holds watts, whether they were measured, the load in percent and the rating.
        // An empty optional means no power could be given.
        std::optional<Reading> reading;
    };
    // An estimate is rating × load / 100, so 900 W at 12 % gives 108 W. It steps in when the
    // measured value is missing or implausible, and without both a usable load and a usable rating
    // there is no reading. The limits themselves pass: 1080 W is exactly 1.2 × 900. A rating is
    // rounded before its range is checked, so 49.5 W becomes 50 and is accepted. A load of 151 is
    // dropped from the reading as well as from the estimate.
    const Case cases[] = {
        {"measured", {active(1230, 6), load(12), rated(900)}, Reading{123, true, 12, 900}},
        {"measured alone", {active(300)}, Reading{300, true, {}, {}}},
        {"0 W under load: estimated", {active(0), load(12), rated(900)}, Reading{108, false, 12, 900}},
        {"0 W at no load is believed", {active(0), load(0), rated(900)}, Reading{0, true, 0, 900}},
        {"0 W without a usable load is believed", {active(0), load(151), rated(900)}, Reading{0, true, {}, 900}},
        {"above 1.2 × the rating: estimated", {active(1200), load(50), rated(900)}, Reading{450, false, 50, 900}},
        {"above 1.2 × the rating, no load: nothing", {active(1200), rated(900)}, std::nullopt},
        {"1.2 × the rating is believed", {active(1080), rated(900)}, Reading{1080, true, {}, 900}},
        {"above 24000 W without rating", {active(24001)}, std::nullopt},
        {"24000 W without rating", {active(24000)}, Reading{24000, true, {}, {}}},
        {"above 1.05 × the apparent power", {active(500), apparent(400)}, std::nullopt},
        {"apparent power 0 is no check", {active(500), apparent(0)}, Reading{500, true, {}, {}}},
        {"negative", {active(-5), load(10), rated(1000)}, Reading{100, false, 10, 1000}},
        {"active power outside the output counts not", {Field{52, 36, 300, 7}}, std::nullopt},
        {"load 151 and negative load unusable", {load(151), rated(900)}, std::nullopt},
        {"negative load", {load(-1), rated(900)}, std::nullopt},
        {"rating 49 W", {load(10), rated(49)}, std::nullopt},
        {"rating 20001 W", {load(10), rated(20001)}, std::nullopt},
        {"rating 49.5 W rounds to 50", {load(10), rated(495, 30, 6)}, Reading{5, false, 10, 50}},
        {"rating 20000 W", {load(10), rated(20000)}, Reading{2000, false, 10, 20000}},
        {"a rating far beyond the range", {load(10), rated(9'000'000'000'000'000'000, 30, 7)}, std::nullopt},
        {"load prefers the summary, then the output",
         {load(80, 28), load(20, 36), rated(1000)}, Reading{200, false, 20, 1000}},
        {"load from the output", {load(80, 99), load(40, 28), rated(1000)}, Reading{400, false, 40, 1000}},
        {"load from anywhere", {load(30, 99), rated(1000)}, Reading{300, false, 30, 1000}},
        {"rating prefers flow, then output, then summary",
         {rated(600, 36), rated(800, 28), rated(1000, 30), load(50)}, Reading{500, false, 50, 1000}},
        {"rating from the output before the summary", {rated(600, 36), rated(800, 28), load(50)},
         Reading{400, false, 50, 800}},
        {"nothing at all", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(UPSMeter::derive(c.fields), c.reading) << c.what;
}

TEST(UPSMeter, FieldsFromUpsdVariables) {
    // The variables come in a different order from the expected fields, and temperature and
    // battery charge must yield no field.
    auto fields = UPSMeter::fieldsOf(Nut::Ups{"rack", {{"ups.realpower", "123.40"}, {"ups.power", "300"},
                                                      {"ups.load", "45.5"}, {"ups.realpower.nominal", "900"},
                                                      {"ups.temperature", "30"}, {"battery.charge", "x"}}});
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].usage, 51u);
    EXPECT_EQ(fields[1].usage, 52u);
    EXPECT_EQ(fields[1].collection, 28u);
    EXPECT_DOUBLE_EQ(UPSMeter::scaled(fields[1]), 123.4);
    // The load counts in whole percent.
    EXPECT_EQ(fields[2].usage, 53u);
    EXPECT_EQ(fields[2].collection, 36u);
    // 45.5 is rounded up to 46.
    EXPECT_EQ(fields[2].raw, 46);
    EXPECT_EQ(fields[3].collection, 30u);
    EXPECT_EQ(UPSMeter::derive(fields), (Reading{123.4, true, 46, 900}));
    // Neither exponent notation nor an empty value counts as a number, so no field is made of
    // either.
    EXPECT_TRUE(UPSMeter::fieldsOf(Nut::Ups{"rack", {{"ups.realpower", "1e3"}, {"ups.load", ""}}}).empty());
}

TEST(UPSMeter, ReadsTheFirstUpsThatGivesAReading) {
    // The first unit has a load but no rating and gives nothing; the second gives 1200 × 25 / 100
    // = 300 W. The third would give a measured 90 W, but the search ends before it.
    FakeUpsd upsd({{"small", {{"ups.load", "20"}}},
                   {"rack", {{"ups.load", "25"}, {"ups.realpower.nominal", "1200"}}},
                   {"desk", {{"ups.realpower", "90"}}}});
    EXPECT_EQ(UPSMeter::read(upsd.server()), (Reading{300, false, 25, 1200}));
    EXPECT_EQ(upsd.connections(), 1);
    upsd.setSilent(true);
    EXPECT_EQ(UPSMeter::read(upsd.server()), std::nullopt);
    // The server must answer again here, or the next empty result would come from the silence and
    // not from the missing rating.
    upsd.setSilent(false);
    upsd.setUnits({{"small", {{"ups.load", "20"}}}});
    EXPECT_EQ(UPSMeter::read(upsd.server()), std::nullopt);
}

}  // namespace
}  // namespace upsMeterTest
