// The argument rules every tool reads by: a value of another type than the tool expects
// counts as absent, so the tool takes its default.

#include "tavvan/MCPServer.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

const nlohmann::json* member(const std::string& key, const nlohmann::json& arguments) {
    if (!arguments.is_object()) return nullptr;
    auto found = arguments.find(key);
    return found == arguments.end() ? nullptr : &*found;
}

// A whole decimal number with an optional sign and nothing else, within 64 bits.
std::optional<std::int64_t> decimalInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    // Parsed with its sign so that the most negative value fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const char* end = signedDigits.data() + signedDigits.size();
    auto [stop, error] = std::from_chars(signedDigits.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// A JSON number cut toward zero; one beyond 64 bits or not finite counts as absent.
std::optional<std::int64_t> cutNumber(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double cut = std::trunc(number);
    // 2^63 is exactly representable; everything below it fits.
    if (cut < -9223372036854775808.0 || cut >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(cut);
}

}  // namespace

std::optional<std::int64_t> MCPServer::intArgument(const std::string& key, const nlohmann::json& arguments) {
    const nlohmann::json* value = member(key, arguments);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) return cutNumber(value->get<double>());
    if (value->is_string()) return decimalInteger(value->get<std::string>());
    return std::nullopt;
}

std::optional<bool> MCPServer::boolArgument(const std::string& key, const nlohmann::json& arguments) {
    const nlohmann::json* value = member(key, arguments);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> MCPServer::textArgument(const std::string& key, const nlohmann::json& arguments) {
    const nlohmann::json* value = member(key, arguments);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> MCPServer::listArgument(const std::string& key,
                                                                const nlohmann::json& arguments) {
    const nlohmann::json* value = member(key, arguments);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const nlohmann::json& item : *value) {
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}
