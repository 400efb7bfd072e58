#pragma once
// What the network-trail window derives afresh at each redraw from the keeper's records:
// the state line, the health warnings, the days offered and their labels, the number of
// services and networks of a day, each destination's name, and the window's number forms.

#include "TavrinDesign/Status.hpp"
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NetTrailViewTexts {

struct StateLine {
    QString text;
    TavrinDesign::TavrinStatus::Level level;
    friend bool operator==(const StateLine&, const StateLine&) = default;
};

// Still learning: no known-owners list yet, or its learning period not over at `now`.
bool isLearning(const std::optional<KnownOwners>& known, Date now);

// The state line: off, starting, the collector's overall state, else learning or watching.
StateLine trailState(const std::optional<NetTrailHealth>& health, bool learning, bool enabled, Date now);

// The warnings of a health record, in a fixed order; none without a record. The states are
// read as stored; the silent collector's warning only while the trail is on, once the
// record is more than three minutes old.
std::vector<QString> healthWarnings(const std::optional<NetTrailHealth>& health, bool enabled, Date now);

// Today first, then the listed days (newest first) without today.
std::vector<std::string> dayChoices(const std::string& today, const std::vector<std::string>& listed);
// "Сегодня" for today; a valid "yyyy-MM-dd" as a short date of the locale; anything else as it is.
QString dayLabel(const std::string& key, const std::string& today, const QLocale& locale = QLocale());

// Distinct names (else owners) over every destination of the day; destinations with
// neither are not counted.
std::size_t serviceCount(const NetTrailDay& day);

// "name · owner", the one of them there is, or for neither whether the first address is a
// public one ("Неизвестная сеть") or not ("Локальная сеть").
QString entryLabel(const NetTrailEntry& entry);

// Alerts within and over the day's cap.
std::size_t newOwnerCount(const NetTrailDay& day);

// Decimal byte texts, the count first capped at the largest signed 64-bit value.
QString byteText(std::uint64_t bytes);

// A time of day in the locale's short form.
QString timeText(Date date, const QLocale& locale = QLocale());

// The learning line: when the first day ends, as a weekday with hour and minutes.
QString learningLine(const KnownOwners& known, const QLocale& locale = QLocale());

}  // namespace NetTrailViewTexts
