#pragma once
// The lines the host writes into a session's terminal when it keeps a command running
// and when it brings a session back after a restart, in the owner's language.

#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Term::HostBanners {

// "── Tavrin Kelvane: session restored …", with "; running again: COMMAND" when there is one.
std::string restored(AppLanguage language, const std::optional<std::string>& command);
// "you stopped KEEP; it will not be restarted".
std::string stopped(AppLanguage language, const std::string& keep);
// "KEEP ended[ with code C]; starting it again in N s".
std::string restart(AppLanguage language, const std::string& keep, std::optional<std::int32_t> exitCode, long seconds);

// The text as the terminal shows it: dim, on a line of its own.
std::string framed(const std::string& text);

}  // namespace Term::HostBanners
