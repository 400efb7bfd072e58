#pragma once
// The words of the runner settings: how available another Mac is for this Mac's queued
// jobs, as its last offer tells, and the status line of a chosen Mac.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace RunnerTexts {

// "нет связи" for an offer seen more than 45 s before `now` or one without a link;
// "свободен" for a free one; else the word of its reason ("проверяется…" without a reason
// or for a reason no Mac gives).
QString availabilityWord(const RunnerOffer& offer, Date now);

// The status of the chosen Mac `macID` among `offers`: "проверяется…" without an offer of
// it, else its availability word followed, when the offer names a guest ceiling above 0,
// by " · до 6 ГБ на задачу". `now` absent: the offer's age is measured against its own
// `seen` (no offer counts as stale).
QString status(const std::vector<RunnerOffer>& offers, const std::string& macID, std::optional<Date> now);

}  // namespace RunnerTexts
