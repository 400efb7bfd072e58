/*
 * Maps disk and power readings to sentences and filters disk lists by level. troubledDisks() comes
 * first in the disk path: its result is what describeDiskTrouble() expects, because that function
 * counts and names whatever it is given without looking at levels again. The power functions build
 * a list of parts and join it, so an absent value leaves no stray separator.
 */
#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"

#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <algorithm>
#include <iterator>

namespace {

// Every ordinary blank of the text made a no-break space, so the phrase never breaks.
std::string unbroken(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Working byte by byte is fine for UTF-8: the byte of a blank never occurs inside a longer
        // character, so Cyrillic letters pass through whole.
        if (c == ' ') out += "\u00A0";
        else out += c;
    }
    return out;
}

}  // namespace

std::string describeDiskProblem(DiskReason reason) {
    switch (reason) {
        case DiskReason::smart: return "SMART сообщает о сбое";
        case DiskReason::unreadable: return "есть нечитаемые секторы";
        case DiskReason::sectors: return "есть плохие секторы";
        case DiskReason::media: return "ошибки носителя";
        case DiskReason::critical: return "критическое предупреждение SMART";
        case DiskReason::spare: return "мало запасных ячеек";
        case DiskReason::wear: return "SSD изношен";
    }
    // Reached only by a value outside the listed reasons. The switch has no default, so a compiler
    // can warn when a new reason lacks its words.
    return "SMART сообщает о сбое";
}

std::string describeDiskVerdict(std::optional<DiskLevel> level) {
    if (!level) return "Диск не дал полного ответа";
    switch (*level) {
        case DiskLevel::ok: return "Диск в порядке";
        case DiskLevel::watch: return "Диск стоит проверить";
        case DiskLevel::fail: return "Диск сообщает о проблеме";
    }
    return "Диск не дал полного ответа";
}

std::string describeDiskTrouble(const std::vector<DiskVerdict>& disks) {
    // An empty list also ends here, with the count 0, so front() below always has an element.
    if (disks.size() != 1) return "Диски требуют внимания: " + std::to_string(disks.size());
    const DiskVerdict& disk = disks.front();
    return "Диск " + QueueTexts::isolated(disk.name) + ": " +
           (disk.reason ? describeDiskProblem(*disk.reason) : describeDiskVerdict(disk.level));
}

std::string describePowerState(const PowerReading& reading) {
    if (reading.onBattery) return "от аккумулятора ИБП";
    if (reading.charging) return "заряжается";
    return "от электросети";
}

std::string describePowerSource(const PowerReading& reading, AppLanguage language) {
    std::vector<std::string> parts{"ИБП " + QueueTexts::isolated(reading.name), std::to_string(reading.percent) + "%",
                                   describePowerState(reading)};
    if (reading.minutesLeft) parts.push_back(unbroken("примерно " + std::to_string(*reading.minutesLeft) + " мин"));
    const std::string line = Text::joined(parts, " · ");
    // Cyrillic letters are strongly left-to-right, so without the leading mark a line starting
    // with "ИБП" would be laid out left to right in Hebrew too.
    return language == AppLanguage::he ? "\u200F" + line : line;
}

std::optional<std::string> describeUPSShutdown(const PowerReading& reading) {
    if (!reading.shutdown) return std::nullopt;
    const UPSShutdown& at = *reading.shutdown;
    std::vector<std::string> sentences;
    // The thresholds are independent and each adds its own sentence: 10 percent and 5 minutes give
    // two, joined by a blank.
    if (at.percent) sentences.push_back("upsmon выключит Mac при " + std::to_string(*at.percent) + " %.");
    if (at.minutesLeft) {
        sentences.push_back("upsmon выключит Mac, когда останется " + std::to_string(*at.minutesLeft) + " мин.");
    }
    if (at.afterMinutes) sentences.push_back("upsmon выключит Mac через " + std::to_string(*at.afterMinutes) + " мин на ИБП.");
    if (sentences.empty()) return std::nullopt;
    return Text::joined(sentences, " ");
}

std::vector<DiskVerdict> troubledDisks(const std::vector<DiskVerdict>& disks) {
    std::vector<DiskVerdict> troubled;
    // A disk without a level is left out: an incomplete answer does not count as trouble.
    std::copy_if(disks.begin(), disks.end(), std::back_inserter(troubled),
                 [](const DiskVerdict& disk) { return disk.level && *disk.level != DiskLevel::ok; });
    return troubled;
}

std::optional<DiskLevel> worstLevel(const std::vector<DiskVerdict>& disks) {
    std::optional<DiskLevel> worst;
    for (const DiskVerdict& disk : disks) {
        // Compares the enumerators themselves, so DiskLevel must stay declared from mild to
        // severe. The levels ok, none, fail, watch give fail.
        if (disk.level && (!worst || *disk.level > *worst)) worst = disk.level;
    }
    return worst;
}
