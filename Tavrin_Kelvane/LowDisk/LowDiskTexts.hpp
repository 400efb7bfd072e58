#pragma once
// The low-disk panel's texts that depend on figures, and the log line of a raising.

#include "Platform/Clock.hpp"
#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LowDiskTexts {

// Entries of recent growth the panel keeps.
inline constexpr std::size_t recentShown = 5;

// "<used> из <total> · свободно <free>"; used is total − free, and 0 below 1.
std::string usageLine(std::int64_t total, std::int64_t free);
// "С <date> занято ещё <size>" when space was taken; none otherwise. `date` is the
// locale's short date text of the change's start.
std::optional<std::string> changeLine(const std::optional<DiskHistory::FreeChange>& change, const std::string& date);
// The title over the recent growth.
std::string recentTitle(const std::optional<Date>& recentSince);
// "Можно удалить без потерь: X (кэши, временные файлы, старые версии)" from 1 byte on.
std::optional<std::string> safeLine(std::int64_t safeBytes);
// "Очистить X…" from 1 byte on, else "Очистка…".
std::string cleanButtonTitle(std::int64_t safeBytes);
// "Можно удалить", "Решать вам", "Не удалять вручную".
std::string safetyTitle(DiskUsage::Safety safety);
// A row's title: the kind's description in `language`, else the folder's own name.
std::string changeTitle(const DiskUsage::Change& change, const std::string& home, AppLanguage language);
// "+<size>".
std::string growthText(std::int64_t bytes);
// The action-log detail of a raising: "4.3 GB free".
std::string logDetail(std::int64_t free);

// The report's first five changes and the bytes of its safe advice.
std::vector<DiskUsage::Change> recentOf(const DiskUsage::Report& report);
std::int64_t safeBytesOf(const DiskUsage::Report& report);

}  // namespace LowDiskTexts
