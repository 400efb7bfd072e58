#include "VantorCore/Json/JsonCoding.hpp"

#include <gtest/gtest.h>

namespace jsonWireFormTest {
namespace {

struct Inner {
    std::string zeta;
    std::optional<std::string> alpha;
    template <class Io, class Self> static void fields(Io& io, Self& self) { io("zeta", self.zeta)("alpha", self.alpha); }
};

struct Outer {
    Date date{};
    std::vector<Inner> items;
    double number = 0;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("items", self.items)("number", self.number);
    }
};

TEST(JsonWireForm, KeepsFieldOrderLeavesAbsentOptionalsOutAndEscapesSlashes) {
    Outer value{Clock::fromSecondsSince1970(1'800'000'000.75), {{"https://a/b", std::nullopt}, {"z", "x"}}, 1.5};
    EXPECT_EQ(Json::toJson(value, Json::Form::wire),
              R"({"date":"2027-01-15T08:00:00Z","items":[{"zeta":"https:\/\/a\/b"},{"zeta":"z","alpha":"x"}],"number":1.5})");
    value.number = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(Json::toJson(value, Json::Form::wire));
    // The other forms keep sorting their keys.
    EXPECT_EQ(Json::toJson(Inner{"z", "a"}, Json::Form::store), R"({"alpha":"a","zeta":"z"})");
}

TEST(JsonWireForm, ReadsIsoDatesOnlyAndBoundsDepthAndSize) {
    auto read = Json::fromJson<Outer>(R"({"date":"2027-01-15T08:00:00Z","items":[],"number":2})", Json::Form::wire);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date, Clock::fromSecondsSince1970(1'800'000'000));
    EXPECT_FALSE(Json::fromJson<Outer>(R"({"date":1800000000,"items":[],"number":2})", Json::Form::wire));
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(Json::Value::parse(nested(64), Json::Form::wire));
    EXPECT_THROW(Json::Value::parse(nested(65), Json::Form::wire), Json::JsonError);
    std::string many = "[";
    for (int i = 0; i < 1'000'000; ++i) many += i ? ",0" : "0";
    EXPECT_THROW(Json::Value::parse(many + "]", Json::Form::wire), Json::JsonError);  // a million and one values
    EXPECT_NO_THROW(Json::Value::parse("[" + many.substr(3) + "]", Json::Form::wire));
}

}  // namespace
}  // namespace jsonWireFormTest
