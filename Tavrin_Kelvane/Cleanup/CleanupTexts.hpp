#pragma once
// The cleanup window's texts that depend on figures: gigabytes with one decimal, the
// clean button's title, the result line, an item's tooltip, and which items are listed.

#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace CleanupTexts {

// Items known to be smaller than this are not listed (they may still be selected).
inline constexpr std::int64_t listedFrom = 50'000'000;
// Paths an item's tooltip names before "…".
inline constexpr std::size_t tooltipPaths = 12;

// Bytes in gigabytes with one decimal and a point: "3.2 ГБ".
std::string gigabyteText(std::int64_t bytes);

// "Очистить выбранное" for 0 or less, else "Очистить " and the gigabyte text.
std::string cleanButtonTitle(std::int64_t selectedBytes);

// "Освобождено X ГБ" (a negative count shows 0.0), then " · ошибок: N" when there are errors.
std::string resultLine(const Cleanup::Result& result);
// The errors, then the mount points left alone, one per line.
std::string resultTooltip(const Cleanup::Result& result);

// The size column: "?" without a size, else the gigabyte text.
std::string sizeText(const Cleanup::Item& item);
// The item's first twelve paths, one a line ("…" on a line of its own when there are
// more), then a blank line and the command when it has one.
std::string itemTooltip(const Cleanup::Item& item);

// The item's title, after-text and skip note ("Пропущено: …"; empty without a reason)
// in `language`.
std::string title(const Cleanup::Item& item, AppLanguage language);
std::string after(const Cleanup::Item& item, AppLanguage language);
std::string skipNote(const Cleanup::Item& item, AppLanguage language);

// The items the list shows: without a size or of at least 50,000,000 bytes, in order.
std::vector<Cleanup::Item> listed(const std::vector<Cleanup::Item>& items);

// The run's action-log detail: "menu" without a proposal, else "по просьбе ИИ: " and its reason.
std::string runDetail(const std::string* proposalReason);

}  // namespace CleanupTexts
