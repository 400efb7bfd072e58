/*
 * Derives what the disk card shows from volume, process and drive data: used shares, the busiest
 * processes, verdicts, detail rows and notes. Both health sections turn their level into a dot and
 * words through verdictLine, but the SSD level comes from DiskVerdict and the hard disk level from
 * the disk's own checks. Missing readings mostly drop their row, and several error counters appear
 * only when they are not zero. Nothing is kept between calls; earlier counter values arrive with
 * the disk.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/DiskModel.hpp"

#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

#include <algorithm>

namespace Cards {

namespace {

// Shared by the hard disk section and both notes, so a disk keeps the same title whichever of them
// it gets.
std::string diskTitle(const std::string& name) { return "Здоровье диска · " + name; }

}  // namespace

VolumeModel volumeModel(const SystemMetrics::Volume& volume) {
    VolumeModel model;
    // Avoids dividing by zero. A volume with total and free both 0 gives 1 − 0 ÷ 1 = 1, so it
    // reads as fully used.
    const double total = volume.totalBytes < 2 ? 1.0 : static_cast<double>(volume.totalBytes);
    model.usedShare = 1 - static_cast<double>(volume.freeBytes) / total;
    model.percent = percentText(model.usedShare);
    // Strictly above: 40 free of 500 gives 0.92 and counts as nearly full, while a share of 0.9
    // does not.
    model.nearlyFull = model.usedShare > 0.9;
    // Free space above the total counts as 0 used in the caption. usedShare is not corrected and
    // goes negative: 120 free of 100 gives −0.2, which the volume bar clamps when drawing.
    const std::int64_t used = volume.freeBytes > volume.totalBytes ? 0 : volume.totalBytes - volume.freeBytes;
    model.caption = formatUsedOfTotalFree(formatByteSize(used), formatByteSize(volume.totalBytes),
                                          formatByteSize(volume.freeBytes));
    return model;
}

std::vector<ProcessSample> busiestOnDisk(const std::vector<ProcessSample>& processes) {
    std::vector<ProcessSample> busy;
    // The threshold is inclusive, so exactly 1024 bytes per second is enough. The result may be
    // empty, and the card then omits the section.
    std::copy_if(processes.begin(), processes.end(), std::back_inserter(busy),
                 [](const ProcessSample& p) { return p.diskIO() >= busyDiskRate; });
    busy = byDiskIO(std::move(busy));
    if (busy.size() > diskTopCount) busy.resize(diskTopCount);
    return busy;
}

std::string diskRateText(const ProcessSample& process) { return formatByteRate(process.diskIO()); }

std::string diskRateDetail(const ProcessSample& process) {
    // An unknown rate is written as zero, so the detail line has both parts either way.
    return "чтение " + formatByteRate(process.diskReadPerSec.value_or(0)) + " · запись " +
           formatByteRate(process.diskWritePerSec.value_or(0));
}

VerdictLine verdictLine(std::optional<DiskLevel> level) {
    // An empty level equals none of the three values below, so it keeps this unknown dot.
    CardColor dot = CardColor::unknown;
    if (level == DiskLevel::ok) dot = CardColor::green;
    if (level == DiskLevel::watch) dot = CardColor::orange;
    if (level == DiskLevel::fail) dot = CardColor::red;
    return {dot, describeDiskVerdict(level)};
}

DriveSectionModel ssdSection(const DriveHealth& drive) {
    DriveSectionModel model;
    model.title = "Здоровье SSD · " + drive.name;
    const DiskVerdict verdict = DiskVerdict::ofSSD(drive);
    model.verdict = verdictLine(verdict.level);
    // An empty level also differs from ok, so a reason that comes without a level is still shown.
    if (verdict.level != DiskLevel::ok && verdict.reason) model.problem = describeDiskProblem(*verdict.reason);
    auto& rows = model.rows;
    rows.push_back({"Износ", std::to_string(drive.percentUsed) + "%", std::nullopt, {}});
    rows.push_back({"Запас ячеек", std::to_string(drive.availableSpare) + "%", std::nullopt, {}});
    if (drive.celsius) rows.push_back({"Температура", std::to_string(*drive.celsius) + " °C", std::nullopt, {}});
    rows.push_back({"Записано за всё время", byteTotalText(drive.bytesWritten), std::nullopt, {}});
    rows.push_back({"Прочитано за всё время", byteTotalText(drive.bytesRead), std::nullopt, {}});
    rows.push_back({"Часов работы", std::to_string(drive.powerOnHours), std::nullopt, {}});
    rows.push_back({"Включений", std::to_string(drive.powerCycles), std::nullopt, {}});
    // This count and the media errors get a row only when there is something to report; the rows
    // above, apart from temperature, are shown even at 0.
    if (drive.unsafeShutdowns != 0)
        rows.push_back({"Аварийных выключений", std::to_string(drive.unsafeShutdowns), std::nullopt, {}});
    if (drive.mediaErrors != 0) rows.push_back({"Ошибок носителя", std::to_string(drive.mediaErrors), std::nullopt, {}});
    return model;
}

std::string changeText(std::uint64_t current, std::optional<std::uint64_t> before) {
    // Only growth is shown as a change: 5 before and 8 now gives "5 → 8", while 8 and 8, or 8 and
    // 3, give the current number alone. The isolate keeps old before new inside right-to-left
    // text.
    if (before && *before < current)
        return isolatedLeftToRight(std::to_string(*before) + " → " + std::to_string(current));
    return std::to_string(current);
}

HDDSectionModel hddSection(const HDDHealth& disk, Date now) {
    HDDSectionModel model;
    model.title = diskTitle(disk.name);
    std::optional<DiskLevel> level = DiskLevel::ok;
    // The order sets the priority: a disk that is both failing and warning is shown as failing,
    // and unknown counts only when neither holds.
    if (disk.failing()) level = DiskLevel::fail;
    else if (disk.warning()) level = DiskLevel::watch;
    else if (disk.unknown()) level = std::nullopt;
    model.verdict = verdictLine(level);
    auto& rows = model.rows;
    // An absent result is not equal to false, so this row appears only for an explicit failure.
    if (disk.passed == false) rows.push_back({"Итог SMART", "не пройден", std::nullopt, {}});
    if (disk.celsius) rows.push_back({"Температура", std::to_string(*disk.celsius) + " °C", std::nullopt, {}});
    // A missing counter adds 0 to the sum, so the sum alone can't prove there are no bad sectors.
    // The single "0" row therefore needs all three counters to be known.
    const bool allKnown = disk.reallocated && disk.pending && disk.uncorrectable;
    const std::uint64_t sum = disk.reallocated.value_or(0) + disk.pending.value_or(0) + disk.uncorrectable.value_or(0);
    if (allKnown && sum == 0) {
        rows.push_back({"Плохие секторы", "0", std::nullopt,
                        "Переназначенные, нестабильные и нечитаемые секторы: все по нулю"});
    } else {
        // Here zero and missing counters alike add no row: 8 reallocated, 0 pending and an unknown
        // uncorrectable count give one row. If the known counters are all 0 and one is missing, no
        // sector row appears.
        if (disk.reallocated.value_or(0) != 0)
            rows.push_back({"Переназначено секторов", changeText(*disk.reallocated, disk.reallocatedBefore),
                            std::nullopt,
                            "Секторы, которые диск заменил запасными. Сам по себе не приговор; рост числа — повод "
                            "сделать копию."});
        if (disk.pending.value_or(0) != 0)
            rows.push_back({"Нестабильных секторов", std::to_string(*disk.pending), std::nullopt, {}});
        if (disk.uncorrectable.value_or(0) != 0)
            rows.push_back({"Нечитаемых секторов", std::to_string(*disk.uncorrectable), std::nullopt, {}});
    }
    // Kept apart from the sector counts, so link errors don't suppress the all-zero sector row.
    if (disk.crcErrors.value_or(0) != 0)
        rows.push_back({"Ошибок связи с мостом", changeText(*disk.crcErrors, disk.crcErrorsBefore), std::nullopt,
                        "Ошибки передачи между диском и его USB-мостом за всё время. Растут — проверьте кабель и "
                        "разъём."});
    // Tests presence, not value, so a known 0 is still shown.
    if (disk.powerOnHours) rows.push_back({"Часов работы", std::to_string(*disk.powerOnHours), std::nullopt, {}});
    if (disk.powerCycles) rows.push_back({"Включений", std::to_string(*disk.powerCycles), std::nullopt, {}});
    model.footer = "SMART через USB-мост · " + shortDateTime(disk.date, now);
    model.footerHelp =
        "Kelvane только читает SMART через smartctl: не чаще раза в час, сразу после работы диска и не во время "
        "резервного копирования.";
    return model;
}

DiskNote waitingNote(const std::string& disk) {
    return {diskTitle(disk), "SMART прочитается, когда диск заработает",
            "Kelvane читает SMART только сразу после работы диска и не во время резервного копирования."};
}

DiskNote noSMARTNote(const std::string& disk) {
    return {diskTitle(disk), "SMART недоступен по USB",
            "SMART не доходит через USB, а мост этого диска не даёт обходного пути. Kelvane ничего не ставит "
            "и не меняет защиту ради этого."};
}

}  // namespace Cards
