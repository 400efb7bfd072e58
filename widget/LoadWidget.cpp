/*
 * Maps the widget's families to their words and sizes, names the files it uses, and builds
 * timelines. A timeline is one snapshot entry, made through the provider's replaceable functions,
 * plus the boot-clock second at which to ask again.
 */
#include "widget/LoadWidget.hpp"

#include "Platform/Paths.hpp"

#include <string>

namespace LoadWidget {

std::string_view rawValue(Family family) {
    switch (family) {
        case Family::small: return "small";
        case Family::medium: return "medium";
        case Family::large: return "large";
    }
    return "large";
}

std::optional<Family> family(std::string_view raw) {
    // Going through rawValue keeps both directions in step. The match is exact, so "Small" gives
    // none.
    for (Family f : families)
        if (raw == rawValue(f)) return f;
    return std::nullopt;
}

Size size(Family family) {
    switch (family) {
        case Family::small: return {170, 170};
        case Family::medium: return {364, 170};
        case Family::large: return {364, 382};
    }
    return {364, 382};
}

std::filesystem::path groupFolder() { return Paths::appGroupFolder(); }
std::filesystem::path snapshotFile() { return groupFolder() / "widget.json"; }
std::filesystem::path reloadFile() { return groupFolder() / "widget-reload"; }
std::filesystem::path autostartFile(Family family) {
    return Paths::configHome() / "autostart" / ("tavrin-widget-" + std::string(rawValue(family)) + ".desktop");
}

Entry Provider::placeholder() const { return Entry{now(), std::nullopt}; }

Entry Provider::snapshot() const {
    Entry entry;
    entry.date = now();
    entry.snapshot = load();
    return entry;
}

Timeline Provider::timeline() const {
    Timeline timeline;
    timeline.entries.push_back(snapshot());
    // This clock is read after the summary is loaded: a reading of 1000 puts the renewal at 1300.
    timeline.renewAtBootSeconds = bootSeconds() + renewal;
    return timeline;
}

}  // namespace LoadWidget
