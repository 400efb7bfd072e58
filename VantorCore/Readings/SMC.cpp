/*
 * Reads and writes controller keys through small request records and converts between their raw
 * bytes and numbers. A key's text is packed into a 32-bit code, a first request fetches its size
 * and type, and a second one moves the data. Reading a number then decodes by type, while writing
 * one first reads the key to learn which type to encode for. A failed step comes back as an absent
 * value or false, and the key listing passes over it.
 */
#include "VantorCore/Readings/SMC.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

std::optional<double> SMC::Value::number() const {
    // Indexes two bytes unchecked, so each branch tests the size before calling it.
    auto be16 = [&] { return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]); };
    if (type == "flt ") {
        if (bytes.size() < 4) return std::nullopt;
        std::uint32_t bits = 0;
        // Starts from the last byte, since the first is the least significant: 00 00 C0 3F gives
        // 0x3FC00000, which is 1.5.
        for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes[static_cast<size_t>(i)];
        double v = std::bit_cast<float>(bits);
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    }
    if (type == "ui8 " || type == "flag") {
        if (bytes.empty()) return std::nullopt;
        return bytes[0];
    }
    if (type == "ui16") {
        if (bytes.size() < 2) return std::nullopt;
        return be16();
    }
    if (type == "ui32") {
        if (bytes.size() < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | bytes[static_cast<size_t>(i)];
        return v;
    }
    if (type == "fpe2") {
        if (bytes.size() < 2) return std::nullopt;
        // Bytes 1F 40 make 8000, so the value is 2000.
        return be16() * 0.25;
    }
    if (type == "sp78") {
        if (bytes.size() < 2) return std::nullopt;
        // The cast to signed keeps values below zero: FF 80 is −128 and gives −0.5, where an
        // unsigned reading would give 255.5.
        return static_cast<std::int16_t>(be16()) / 256.0;
    }
    return std::nullopt;
}

std::unique_ptr<SMC> SMC::open(const std::filesystem::path& sysRoot) {
    // Linux has no controller; the hwmon chips are presented in its place.
    auto store = SMCKeyStore::open(sysRoot);
    if (!store) return nullptr;
    // std::function needs a copyable callable; the shared pointer lets copies of the lambda use
    // one store and keeps it alive as long as the connection.
    auto shared = std::make_shared<const SMCKeyStore>(std::move(*store));
    return std::make_unique<SMC>([shared](std::uint32_t selector, const SMCRequest& in, SMCRequest& out) {
        return shared->call(selector, in, out);
    });
}

std::uint32_t SMC::keyCode(std::string_view key) {
    std::uint32_t code = 0;
    // The unsigned cast stops a negative char from spreading sign bits over the higher bytes.
    // "FNum" gives 0x464E756D; a shorter key is not padded, so "ab" gives 0x6162.
    for (size_t i = 0; i < key.size() && i < 4; ++i) code = (code << 8) | static_cast<std::uint8_t>(key[i]);
    return code;
}

std::string SMC::keyText(std::uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<std::uint8_t>((code >> (24 - 8 * i)) & 0xFF);
        if (byte > 0x7F) return "????";
        text[static_cast<size_t>(i)] = static_cast<char>(byte);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> SMC::encode(std::string_view type, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (type == "flt ") {
        // The clamp keeps the double within float range before narrowing. The bytes go out least
        // significant first, the order number() reads them in.
        auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(std::clamp(value, -3.4e38, 3.4e38)));
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                         static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    }
    if (type == "fpe2") {
        auto raw = static_cast<std::uint16_t>(std::clamp(value * 4, 0.0, 16383.0));
        // High byte first: 2000 becomes 8000, stored as 1F 40, which number() turns back into
        // 2000.
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw & 0xFF)};
    }
    if (type == "ui8 " || type == "flag") {
        // Clamped, then cut to a whole number: 12.9 is written as 12 and 300 as 255.
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0))};
    }
    return std::nullopt;
}

std::optional<SMCRequest> SMC::call(const SMCRequest& request) const {
    SMCRequest answer{};
    // Two separate failures are caught here: the call not going through, and a call that went
    // through but whose answer carries a nonzero result.
    if (!connection_ || connection_(smcStructureSelector, request, answer) != 0 || answer.result != 0) {
        return std::nullopt;
    }
    return answer;
}

std::optional<SMC::KeyInfo> SMC::keyInformation(std::uint32_t code) const {
    SMCRequest request{};
    request.key = code;
    request.command = SMCCommand::keyInformation;
    auto answer = call(request);
    if (!answer) return std::nullopt;
    return KeyInfo{answer->dataSize, answer->dataType};
}

std::optional<SMC::Value> SMC::read(std::string_view key) const {
    std::uint32_t code = keyCode(key);
    auto info = keyInformation(code);
    // The size comes from the answer and later sets how many bytes are copied out of the reply, so
    // it must be bounded before use.
    if (!info || info->size < 1 || info->size > 32) return std::nullopt;
    SMCRequest request{};
    request.key = code;
    request.dataSize = info->size;
    request.command = SMCCommand::readKey;
    auto answer = call(request);
    if (!answer) return std::nullopt;
    // The type comes from the key information, which always carries it.
    return Value{keyText(info->type), std::vector<std::uint8_t>(answer->bytes, answer->bytes + info->size)};
}

std::optional<double> SMC::number(std::string_view key) const {
    auto value = read(key);
    if (!value) return std::nullopt;
    return value->number();
}

bool SMC::write(std::string_view key, const std::vector<std::uint8_t>& bytes) {
    std::uint32_t code = keyCode(key);
    auto info = keyInformation(code);
    // These checks must precede the copy below, which takes its length from `bytes` alone.
    if (!info || info->size != bytes.size() || info->size > 32) return false;
    SMCRequest request{};
    request.key = code;
    request.dataSize = info->size;
    request.command = SMCCommand::writeKey;
    std::copy(bytes.begin(), bytes.end(), request.bytes);
    return call(request).has_value();
}

bool SMC::write(std::string_view key, double value) {
    // Reading first means a key that cannot be read cannot be written this way. A successful write
    // takes four calls: information and data for the read, then the same for the write.
    auto current = read(key);
    if (!current) return false;
    auto bytes = encode(current->type, value);
    if (!bytes) return false;
    return write(key, *bytes);
}

std::vector<std::string> SMC::allKeys() const {
    std::vector<std::string> keys;
    auto count = number("#KEY");
    if (!count || !std::isfinite(*count) || *count < 0) return keys;
    // The cap keeps each index within the request's 32 bits, and the 64-bit counter can still pass
    // the largest of them, so the loop ends.
    auto n = static_cast<std::uint64_t>(std::min(std::trunc(*count), 4294967295.0));
    for (std::uint64_t i = 0; i < n; ++i) {
        SMCRequest request{};
        request.command = SMCCommand::keyAtIndex;
        request.index = static_cast<std::uint32_t>(i);
        if (auto answer = call(request)) keys.push_back(keyText(answer->key));
    }
    return keys;
}
