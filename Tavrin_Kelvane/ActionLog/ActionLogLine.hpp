#pragma once
// The one line of Russian text under which an entry of the action log is shown to the
// owner: its time, " · " and a sentence chosen by the entry's kind.

#include "VantorCore/Store/Action.hpp"

#include <QLocale>

#include <set>
#include <string>

// The time is the short time of day for an entry of today (in the local calendar, by
// `now`), else its day, abbreviated month and time. Never fails.
std::string actionLogLine(const VantorStore::Action& action, Date now = Clock::now(), const QLocale& locale = QLocale());

// The sentence alone.
std::string actionLogSentence(const VantorStore::Action& action);

// The kinds the event list leaves out unless the owner asks to see service entries.
const std::set<std::string>& serviceActionKinds();
