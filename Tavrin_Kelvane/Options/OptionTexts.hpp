#pragma once
// The texts and values the queue and guard options show: durations, memory ceilings and
// the choices their pickers list.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace OptionTexts {

// A duration choice: whole hours as "2 ч", anything else as "90 мин".
QString minutesText(int minutes);

// A ceiling in megabytes as gigabytes with at most one fraction digit, none when whole,
// in `locale`: "4 ГБ", "1,5 ГБ".
QString formatMegabytesAsGB(std::int64_t megabytes, const QLocale& locale = QLocale());

// An item of the ceiling picker: "Нет" for 0, else the gigabytes.
QString ceilingText(std::int64_t megabytes, const QLocale& locale = QLocale());

// The choices with `current` among them when it is at least 1, ascending, once each.
std::vector<int> durationItems(std::span<const int> choices, int current);

// This machine's memory in whole gigabytes (GiB, rounded down), but at least 1.
int memoryGB(std::uint64_t memoryBytes);

// A custom ceiling the owner accepted, limited to 1 to `memoryGB`.
int acceptedGB(long long gb, int memoryGB);

// Where the custom ceiling editor starts for the ceiling in force: its whole gigabytes,
// or 1 below 1 GB (so "Нет" starts at 1).
int customStartGB(std::int64_t ceilingMB);

}  // namespace OptionTexts
