/*
 * Reads and writes single values in the defaults suite that QueueGuardSettings names. Each call
 * opens the suite again and nothing is kept between calls. Reads fall back without a report, while
 * both setters share write, which turns a DefaultsError into a false result.
 */
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QApplication>

#include <iostream>
#include <optional>

namespace StoredOptions {

namespace {

std::optional<UserDefaults> shared() { return UserDefaults::open(QueueGuardSettings::suite); }

bool write(std::string_view key, const DefaultsValue& value) {
    try {
        std::optional<UserDefaults> defaults = shared();
        // Throwing here sends a suite that does not open through the same handler as a failed set,
        // so both are reported alike.
        if (!defaults) throw DefaultsError("the settings document cannot be opened");
        defaults->set(key, value);
        return true;
    } catch (const DefaultsError& error) {
        QApplication::beep();
        std::cerr << "tavrin-kelvane: " << key << " not saved: " << error.what() << '\n';
        return false;
    }
}

}  // namespace

std::int64_t integer(std::string_view key, std::int64_t fallback) {
    const std::optional<UserDefaults> defaults = shared();
    // The fallback covers two cases: the suite does not open, or it gives no whole number for the
    // key.
    return defaults ? defaults->integer(key).value_or(fallback) : fallback;
}

bool flag(std::string_view key, bool fallback) {
    const std::optional<UserDefaults> defaults = shared();
    return defaults ? defaults->flag(key).value_or(fallback) : fallback;
}

bool setInteger(std::string_view key, std::int64_t value) { return write(key, value); }

bool setFlag(std::string_view key, bool value) { return write(key, value); }

}  // namespace StoredOptions
