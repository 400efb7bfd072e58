#pragma once
// Keys of the system-management controller: four-character names with four-character
// data types and up to 32 bytes of data each. `SMC` holds one open connection and reads
// and writes keys through it, one request record per command; `SMC::Value` is one key's
// type and raw bytes and knows how to read them as a number.

#include "Platform/Hwmon.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SMC final {
public:
    struct Value {
        std::string type;                  // four characters, such as "flt " or "ui8 "
        std::vector<std::uint8_t> bytes;   // the key's data, 1 to 32 bytes

        // The value by its type: "flt " little-endian float, "ui8 "/"flag" a byte,
        // "ui16"/"ui32" big-endian unsigned, "fpe2" big-endian unsigned × 0.25, "sp78"
        // big-endian signed ÷ 256. Absent for other types, for too few bytes, and for a
        // float that is not a finite number (it could not be stored or compared).
        std::optional<double> number() const;

        friend bool operator==(const Value&, const Value&) = default;
    };

    // One structure call on the connection: the method selector, the request and the
    // answer to fill. 0 when the call went through.
    using Connection = std::function<int(std::uint32_t, const SMCRequest&, SMCRequest&)>;

    // Opens the controller: on this machine, the key store filled from hwmon under
    // sysRoot. Nothing when it cannot be opened.
    static std::unique_ptr<SMC> open(const std::filesystem::path& sysRoot = "/sys");
    // An SMC over any connection that answers the controller's requests.
    explicit SMC(Connection connection) : connection_(std::move(connection)) {}

    SMC(const SMC&) = delete;
    SMC& operator=(const SMC&) = delete;

    std::optional<Value> read(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    // Writes exactly the key's data size; false when the key is unknown, the size
    // differs, or the controller refuses.
    bool write(std::string_view key, const std::vector<std::uint8_t>& bytes);
    // Encodes the number by the key's type ("flt ", "fpe2", "ui8 ", "flag") and writes
    // it; false for any other type, for a number that is not finite, and on failure.
    bool write(std::string_view key, double value);
    // Every key, in the controller's order; keys whose lookup fails are skipped.
    std::vector<std::string> allKeys() const;

    // The key code: the first four characters as bytes, the first most significant.
    static std::uint32_t keyCode(std::string_view key);
    // Four bytes from the most significant down as text; "????" when not ASCII.
    static std::string keyText(std::uint32_t code);
    // The bytes a number is written as for `type`; nothing for the types that are not
    // written and for a number that is not finite.
    static std::optional<std::vector<std::uint8_t>> encode(std::string_view type, double value);

private:
    struct KeyInfo {
        std::uint32_t size = 0;
        std::uint32_t type = 0;
    };
    std::optional<SMCRequest> call(const SMCRequest& request) const;
    std::optional<KeyInfo> keyInformation(std::uint32_t code) const;

    Connection connection_;
};
