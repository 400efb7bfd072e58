/*
 * Gives the panes reads and writes by key, opening the settings document afresh for each call so
 * that no stale copy is kept. Every write and removal goes through one function, which reports
 * failure itself; callers get no result and must read the key again to learn what is stored.
 */
#include "Tavrin_Kelvane/Settings/SettingsDefaults.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QApplication>

#include <iostream>

namespace SettingsDefaults {

namespace {

std::optional<UserDefaults> shared() { return UserDefaults::open(QueueGuardSettings::suite); }

// A null value means remove the key. The pointer is used only during the call, so callers may pass
// a local.
void change(std::string_view key, const DefaultsValue* value) {
    try {
        std::optional<UserDefaults> defaults = shared();
        // Thrown inside the try so that a document that cannot be opened is reported like a failed
        // write.
        if (!defaults) throw DefaultsError("the settings document cannot be opened");
        if (value) defaults->set(key, *value);
        else defaults->remove(key);
    } catch (const DefaultsError& error) {
        QApplication::beep();
        std::cerr << "tavrin-kelvane: " << key << " not saved: " << error.what() << '\n';
    }
}

}  // namespace

std::optional<std::string> text(std::string_view key) {
    // An unopenable document reads as nothing stored, so callers fall back to their defaults.
    const std::optional<UserDefaults> defaults = shared();
    return defaults ? defaults->text(key) : std::nullopt;
}

void setText(std::string_view key, const std::string& value) {
    const DefaultsValue stored = value;
    change(key, &stored);
}

std::vector<std::string> texts(std::string_view key) {
    const std::optional<UserDefaults> defaults = shared();
    return defaults ? defaults->texts(key) : std::vector<std::string>{};
}

void setTexts(std::string_view key, std::vector<std::string> values) {
    const DefaultsValue stored = DefaultsTexts{std::move(values)};
    change(key, &stored);
}

void remove(std::string_view key) { change(key, nullptr); }

}  // namespace SettingsDefaults
