// Reading the helper's JSON lines: a number no double holds costs only its own value.

#include "VantorCore/Fans/FanHelperWire.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace fanHelperWireTest {
namespace {

TEST(FanHelperWire, ANumberBeyondADoubleReadsAsNullAndTheRestStands) {
    struct Case {
        std::string line;
        std::optional<nlohmann::json> read;
    };
    const Case cases[] = {
        {R"({"id":1,"args":{"rpm":1e400}})", nlohmann::json{{"id", 1}, {"args", {{"rpm", nullptr}}}}},
        {R"({"id":2,"args":{"rpm":-1E+400,"fan":0}})", nlohmann::json{{"id", 2}, {"args", {{"rpm", nullptr}, {"fan", 0}}}}},
        // Four hundred digits are as far beyond as an exponent.
        {(std::string(R"({"id":3,"rpm":1)") + std::string(400, '0') + "}"), nlohmann::json{{"id", 3}, {"rpm", nullptr}}},
        // Texts that look like numbers stay texts, quotes and backslashes within them too.
        {R"({"id":4,"mode":"1e400 \"2e400\" \\","rpm":1e400})",
         nlohmann::json{{"id", 4}, {"mode", "1e400 \"2e400\" \\"}, {"rpm", nullptr}}},
        {R"({"id":5,"rpm":1.5e3})", nlohmann::json{{"id", 5}, {"rpm", 1500.0}}},
        // Still not JSON, or not an object.
        {R"({"id":6,"rpm":1e400)", std::nullopt},
        {"[1e400]", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FanHelperWire::object(c.line), c.read);
    }
}

}  // namespace
}  // namespace fanHelperWireTest
