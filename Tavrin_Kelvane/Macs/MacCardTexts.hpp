#pragma once
// What a Mac's load card says: the level's word and tint, a paired Mac's link line, the
// status shown for it, and the three meters. A figure from the other Mac that is not a
// finite number, or too large for a whole number, shows "—" and an empty bar.

#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"
#include "VantorCore/Readings/AppSort.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <optional>
#include <string>
#include <vector>

namespace MacCardTexts {

struct Level {
    std::string word;
    std::optional<Tint> tint;  // none: gray
    bool operator==(const Level&) const = default;
};
// "Норма" green, "Занят" yellow, "Перегружен" orange, "Критично" red; "Нет данных" gray
// without a status or for another level.
Level level(const std::optional<RemoteStatus>& status);

// "ищу…", "соединяюсь…", "через HOST" or "в этой сети", "код не принят — нужна новая
// ссылка", "нет связи".
std::string linkLine(const Remote::MacPeer::State& state, bool viaRelay, const std::string& relayHost);

// The status while the link is up; none in every other state, whatever the peer kept.
std::optional<RemoteStatus> shownStatus(const Remote::MacPeer& peer);

struct Meter {
    std::string title;
    double value = 0;  // 1: full; the bar shows it limited to 0…1
    std::string text;
    std::optional<Tint> tint;  // red above 0.9, orange above 0.75; none: the accent colour
    bool operator==(const Meter&) const = default;
};
// "Процессор", "Память" and "Диск".
std::vector<Meter> meters(const RemoteStatus& status);

// "Здоровье N" below 100, "N °C", the busiest app's name; each empty when it is not shown.
struct Footer {
    std::string health, temperature, app;
    bool operator==(const Footer&) const = default;
};
Footer footer(const RemoteStatus& status);

// An app row of a Mac's page: its CPU share's whole part, "% · ", then the sort's figure
// (memory for most keys).
std::string appFigures(const RemoteApp& app, AppSort sort);
// A task row: "150% · 300 MB", never capped.
std::string taskFigures(const RemoteTask& task);
// The last answer of the other Mac in the application's language: its Russian text when
// the language is Russian and it has one, else its English text.
std::optional<std::string> noticeText(const std::optional<RemoteResult>& notice, AppLanguage language);

}  // namespace MacCardTexts
