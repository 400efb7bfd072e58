/*
 * Turns a cleanup's figures, items and results into the strings the view and the action log show.
 * The functions keep no state and change nothing they are given, so they may be called in any
 * order. Amounts of bytes go through gigabyteText(), which keeps the button, the result line and
 * the size column in one format.
 */
#include "Tavrin_Kelvane/Cleanup/CleanupTexts.hpp"

#include "Platform/TreeRemover.hpp"
#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <algorithm>

namespace CleanupTexts {

std::string gigabyteText(std::int64_t bytes) {
    // The cast comes before the division, so the fraction survives for the one decimal.
    return NumberText::fixed1(static_cast<double>(bytes) / UnitWords::bytesPerGigabyte) + " " +
           std::string(UnitWords::gigabytes);
}

std::string cleanButtonTitle(std::int64_t selectedBytes) {
    // Zero also means that only items of unknown size are selected, so the title then names no
    // figure.
    if (selectedBytes <= 0) return "Очистить выбранное";
    return "Очистить " + gigabyteText(selectedBytes);
}

std::string resultLine(const Cleanup::Result& result) {
    std::string line = "Освобождено " + gigabyteText(std::max<std::int64_t>(result.freedBytes, 0));
    if (!result.errors.empty()) line += " · ошибок: " + std::to_string(result.errors.size());
    return line;
}

std::string resultTooltip(const Cleanup::Result& result) {
    std::string text;
    for (const std::string& error : result.errors) {
        if (!text.empty()) text += "\n";
        text += error;
    }
    // Mount points left alone are not errors: resultLine() does not count them, and they show up
    // here alone.
    for (const std::string& point : result.leftAlone) {
        if (!text.empty()) text += "\n";
        text += point + ": " + std::string(TreeRemover::mountPointLeft);
    }
    return text;
}

std::string sizeText(const Cleanup::Item& item) { return item.bytes ? gigabyteText(*item.bytes) : "?"; }

std::string itemTooltip(const Cleanup::Item& item) {
    std::string text;
    for (std::size_t i = 0; i < item.paths.size() && i < tooltipPaths; ++i) {
        if (i > 0) text += "\n";
        text += item.paths[i];
    }
    // Twelve paths end without the mark; with thirteen, twelve are named and "…" follows.
    if (item.paths.size() > tooltipPaths) text += "\n…";
    if (item.command) text += "\n\n" + *item.command;
    return text;
}

std::string title(const Cleanup::Item& item, AppLanguage language) {
    return Language::text(language, item.title, item.titleRu);
}

std::string after(const Cleanup::Item& item, AppLanguage language) {
    return Language::text(language, item.after, item.afterRu);
}

std::string skipNote(const Cleanup::Item& item, AppLanguage language) {
    if (!item.skipped) return {};
    // Without a Russian reason the plain one stands in; the prefix is Russian in either case.
    return "Пропущено: " + Language::text(language, *item.skipped, item.skippedRu.value_or(*item.skipped));
}

std::vector<Cleanup::Item> listed(const std::vector<Cleanup::Item>& items) {
    std::vector<Cleanup::Item> out;
    for (const Cleanup::Item& item : items)
        if (!item.bytes || *item.bytes >= listedFrom) out.push_back(item);
    return out;
}

std::string runDetail(const std::string* proposalReason) {
    // Null means no proposal; a proposal with an empty reason still gets the prefix.
    if (proposalReason == nullptr) return "menu";
    return "по просьбе ИИ: " + *proposalReason;
}

}  // namespace CleanupTexts
