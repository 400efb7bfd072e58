#pragma once
// What the queue view shows of one finished job: the outcome symbol and its colour, the
// job name with the label and folder as tooltip, and the detail line (outcome word, how
// long it ran and waited, when it ended, the machine that ran it).

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"

#include <QLocale>

#include <string>
#include <string_view>
#include <vector>

namespace FinishedRows {

// The most finished rows the view builds.
inline constexpr std::size_t shownRecords = 30;

struct Row {
    std::string_view symbol;
    Tint tint = Tint::secondary;
    std::string name;
    std::string tooltip;
    std::string detail;

    bool operator==(const Row&) const = default;
};

// "готово", "ошибка N", "убрана вами", ...
std::string outcomeWord(const QueueRecord& record);

// The end time in the locale's short time style, after its abbreviated date unless the
// end lies on the local calendar day of `now`.
std::string endText(Date ended, Date now, const QLocale& locale);

Row row(const QueueRecord& record, Date now, const QLocale& locale);

// The rows of the first `shownRecords` records, in the order given.
std::vector<Row> rows(const std::vector<QueueRecord>& records, Date now, const QLocale& locale);

}  // namespace FinishedRows
