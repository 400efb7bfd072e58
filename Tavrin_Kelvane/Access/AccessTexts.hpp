#pragma once
// The texts of the remote-access section: what kind a paired device is by its name, its
// contact line, and the watchdog's line.

#include "Platform/Clock.hpp"

#include <QLocale>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AccessTexts {

enum class DeviceKind { phone, mac };

// A phone when the name holds "iPhone" or "iPad" in any letter case; every other device
// is a Mac.
DeviceKind kind(std::string_view name);
// "iphone" when the name holds "iPhone", else "ipad" when it holds "iPad", else
// "laptopcomputer".
std::string_view symbol(std::string_view name);

// "ещё не подключался" without a contact, else "был на связи " and how long ago in
// Russian words ("вчера", "5 минут назад").
QString contactLine(const std::optional<Date>& lastSeen, Date now);

// How long ago `then` was, in the largest unit that is at least one, in Russian words
// ("вчера", "5 минут назад").
QString relativeText(Date then, Date now);

// The host of the relay's base address.
std::string relayHost();

// "Сторож HOST: включён (A, B), отметок ещё не было" or "…), последняя отметка TIME", the
// time with its date in front unless it lies in the day of `now`.
QString watchdogSummary(const std::vector<std::string>& names, const std::optional<Date>& lastCheckIn,
                        const std::string& relayHost, Date now, const QLocale& locale = QLocale());

}  // namespace AccessTexts
