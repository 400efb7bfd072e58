/*
 * Keeps the fixed data of the sections in one table and answers lookups by reading a row. The
 * accessors go through sectionRowOf, which uses the enum value as the row's index, while fromRaw
 * searches the table the other way, from text to section. The texts are literals, so the returned
 * views stay valid for the whole run.
 */
#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"

#include <iterator>

namespace {

struct SectionRow {
    MainSection section;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    MainGroup group;
};

// The rows must stand in the order of the MainSection enumerators: queue has the value 3, so its
// data must be the fourth row. A new section needs its row at the matching place.
constexpr SectionRow sectionRows[] = {
    {MainSection::overview, "overview", "Обзор", "gauge.with.dots.needle.67percent", MainGroup::top},
    {MainSection::activity, "activity", "События", "clock.arrow.circlepath", MainGroup::top},
    {MainSection::power, "power", "Питание", "bolt", MainGroup::top},
    {MainSection::queue, "queue", "Очередь ИИ", "list.bullet.rectangle", MainGroup::ai},
    {MainSection::nettrail, "nettrail", "Сетевой след", "point.3.connected.trianglepath.dotted", MainGroup::ai},
    {MainSection::cleanup, "cleanup", "Очистка", "sparkles", MainGroup::storage},
    {MainSection::disk, "disk", "Место на диске", "chart.pie", MainGroup::storage},
    {MainSection::move, "move", "Внешний диск", "externaldrive", MainGroup::storage},
    {MainSection::updates, "updates", "Обновления", "arrow.down.app", MainGroup::apps},
    {MainSection::uninstall, "uninstall", "Удаление", "trash", MainGroup::apps},
    {MainSection::terminal, "terminal", "Терминал", "terminal", MainGroup::tools},
    {MainSection::macs, "macs", "Мои Mac", "desktopcomputer", MainGroup::devices},
    {MainSection::access, "access", "Устройства и доступ", "iphone.and.arrow.forward", MainGroup::devices},
};
// Stops the build when a row is missing or extra. It compares counts, so the order is still kept
// by hand.
static_assert(std::size(sectionRows) == std::size(allMainSections));

const SectionRow& sectionRowOf(MainSection section) { return sectionRows[static_cast<std::size_t>(section)]; }

}  // namespace

namespace MainSections {

std::string_view raw(MainSection section) { return sectionRowOf(section).raw; }

// Compares exactly, case included: "disk" finds a section, "Disk" gives none.
std::optional<MainSection> fromRaw(std::string_view raw) {
    for (const SectionRow& row : sectionRows)
        if (row.raw == raw) return row.section;
    return std::nullopt;
}

std::string_view title(MainSection section) { return sectionRowOf(section).title; }
std::string_view symbol(MainSection section) { return sectionRowOf(section).symbol; }
MainGroup group(MainSection section) { return sectionRowOf(section).group; }

std::string_view groupTitle(MainGroup group) {
    switch (group) {
    case MainGroup::top: return {};
    case MainGroup::ai: return "ИИ";
    case MainGroup::storage: return "Диск";
    case MainGroup::apps: return "Программы";
    case MainGroup::tools: return "Инструменты";
    case MainGroup::devices: return "Устройства";
    }
    // Reached for a value outside the enumerators, which then reads as no header.
    return {};
}

}  // namespace MainSections
