// Apps that update themselves through an appcast: the newest release this system may
// run, compared with the installed app.

#include "VantorCore/Updates/AppcastReader.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"
#include "VantorCore/Updates/VersionOrder.hpp"

namespace AppUpdates {

// Decides for one candidate app whether an update is on offer and wraps the answer in an Outcome.
// outcome picks the route by source: appcast feeds go through sparkleOutcome, which has
// bestSparkleItem choose a release and compares it with the installed app, and TestFlight goes
// through testFlightOutcome. Exceptions while reading a feed or asking the client become a failed
// outcome carrying the app's name, so one unreachable source does not surface as an exception
// here.
std::string osVersionText(int major, int minor, int patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// An empty result covers both an unreadable appcast and one with no suitable item.
std::optional<SparkleItem> bestSparkleItem(std::string_view appcast, const std::optional<OsVersion>& os) {
    std::optional<std::vector<AppcastReader::Item>> items = appcastItems(appcast);
    if (!items) return std::nullopt;
    const std::optional<std::string> system = os ? std::optional(osVersionText(os->major, os->minor, os->patch)) : std::nullopt;
    const AppcastReader::Item* best = nullptr;
    for (const AppcastReader::Item& item : *items) {
        if (item.onChannel || item.build.empty()) continue;
        // An item is skipped only when both versions are known: a minimum of "14.2" is passed over
        // on "14.1.0", but kept when the system version is absent.
        if (item.minimumOS && system && isNewer(*item.minimumOS, *system)) continue;
        // Feed order does not matter, as the highest build wins; among equals the first stays.
        if (!best || isNewer(item.build, best->build)) best = &item;
    }
    if (!best) return std::nullopt;
    return SparkleItem{best->build, best->short_, best->notes, best->minimumOS};
}

namespace {

Outcome sparkleOutcome(const Candidate& candidate, const CheckInput& input) {
    const Uninstall::App& app = candidate.app;
    std::string bytes;
    try {
        bytes = retriedRead(*candidate.feed, input.fetch, input.retryWaits);
    } catch (const std::exception&) {
        return Outcome::of(Outcome::Kind::failed, app.name);
    }
    std::optional<SparkleItem> item = bestSparkleItem(bytes, input.os);
    if (!item) return Outcome::nothing();
    const std::string available = item->short_.value_or(item->build);
    std::string installed;
    // Builds are compared when the installed one is known, even though the versions are what gets
    // shown. Without it the displayed version is compared instead, and an app lacking both yields
    // nothing.
    if (candidate.build) {
        if (!isNewer(item->build, *candidate.build)) return Outcome::nothing();
        installed = app.version.value_or(*candidate.build);
    } else {
        if (!app.version || !isNewer(available, *app.version)) return Outcome::nothing();
        installed = *app.version;
    }
    return Outcome::found(Update{app.name, app.path, installed, available, Source::sparkle, item->notes, std::nullopt});
}

}  // namespace

Outcome testFlightOutcome(const Candidate& candidate, const TestFlight::Client& client) {
    const Uninstall::App& app = candidate.app;
    std::optional<TestFlight::Build> offered;
    try {
        offered = client.latest(*app.bundleID);
    } catch (const std::exception&) {
        return Outcome::of(Outcome::Kind::failed, app.name);
    }
    if (!offered) return Outcome::of(Outcome::Kind::unchecked, app.name);
    const std::string version = app.version.value_or("0"), build = candidate.build.value_or("0");
    // The version decides first, and the build counts only when neither version is newer: 2.0 (5)
    // over 2.0 (4) is offered, 1.9 (9) over 2.0 (4) is not.
    const bool newer = isNewer(offered->version, version) ||
                       (!isNewer(version, offered->version) && isNewer(offered->build, build));
    if (!newer) return Outcome::nothing();
    return Outcome::found(Update{app.name, app.path, version + " (" + build + ")",
                                 offered->version + " (" + offered->build + ")", Source::testFlight,
                                 TestFlight::link(offered->appID), std::nullopt});
}

Outcome outcome(const Candidate& candidate, const CheckInput& input) {
    switch (candidate.source) {
    case Source::sparkle:
    case Source::tavrin:
        if (!candidate.feed) return Outcome::nothing();
        return sparkleOutcome(candidate, input);
    // No store receipts here: no App Store or TestFlight candidate is made from the
    // installed apps, and there is no store lookup.
    case Source::appStore: return Outcome::nothing();
    case Source::testFlight:
        // Without a client or an identifier there is nothing to ask, so the app is reported as
        // unchecked, not as up to date.
        if (!input.testFlight || !candidate.app.bundleID) return Outcome::of(Outcome::Kind::unchecked, candidate.app.name);
        return testFlightOutcome(candidate, *input.testFlight);
    }
    // Reached only if the source holds a value outside the cases above.
    return Outcome::nothing();
}

}  // namespace AppUpdates
