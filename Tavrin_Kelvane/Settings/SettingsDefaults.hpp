#pragma once
// The texts and lists the settings panes keep in the application's settings document,
// read anew at each call. A write that fails beeps and says so on standard error, as the
// other options do, and leaves the stored value as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SettingsDefaults {

std::optional<std::string> text(std::string_view key);
void setText(std::string_view key, const std::string& value);
std::vector<std::string> texts(std::string_view key);
void setTexts(std::string_view key, std::vector<std::string> values);
void remove(std::string_view key);

}  // namespace SettingsDefaults
