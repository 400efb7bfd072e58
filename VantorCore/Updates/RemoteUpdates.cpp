/*
 * Gathers what an update check needs from the running system, runs it and reshapes its result for
 * other readers. currentAppUpdates fills the check's input with the country, system version,
 * TestFlight client and own installed copy, then passes the report through remoteUpdates, which
 * flattens it into plain records. reportLines turns those same records into text, so both forms
 * rest on the same data.
 */
#include "VantorCore/Updates/RemoteUpdates.hpp"

#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Updates/TestFlight.hpp"

#include <unicode/locid.h>

#include <charconv>

std::string storeCountry() {
    // A locale without a region, such as "en", gives an empty string here, not null, so both are
    // tested.
    const char* region = icu::Locale::getDefault().getCountry();
    return region && *region ? std::string(region) : std::string("US");
}

std::optional<AppUpdates::OsVersion> systemVersion(const std::filesystem::path& procRoot) {
    // A file that does not read becomes empty text, which then fails at the first number and gives
    // none.
    const std::string release = TextFile::readTrimmed(procRoot / "sys/kernel/osrelease").value_or("");
    int parts[3] = {0, 0, 0};
    const char* at = release.data();
    const char* end = release.data() + release.size();
    // Reads up to three numbers, going on only past a dot. "6.8-rc1" stops at the "-" and gives
    // 6.8.0, the missing part keeping its zero; a failed parse after the first number also keeps
    // what was read.
    for (int i = 0; i < 3; ++i) {
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc()) {
            if (i == 0) return std::nullopt;
            break;
        }
        at = next;
        if (at == end || *at != '.') break;
        ++at;
    }
    return AppUpdates::OsVersion{parts[0], parts[1], parts[2]};
}

RemoteUpdates remoteUpdates(const AppUpdates::Report& report) {
    RemoteUpdates out;
    out.date = report.date;
    out.checked = report.checked;
    out.failed = report.failed;
    out.testFlight = report.testFlight;
    for (const AppUpdates::Update& u : report.updates) {
        const bool testFlight = u.source == AppUpdates::Source::testFlight;
        out.updates.push_back(RemoteUpdate{u.name, u.installed, u.available, std::string(AppUpdates::sourceText(u.source)),
                                           u.link, testFlight ? std::optional(u.path) : std::nullopt});
    }
    return out;
}

RemoteUpdates currentAppUpdates() {
    const std::vector<Uninstall::App> apps = Uninstall::installedApps(false, 20);
    const AppRoots::Catalogue catalogue(AppRoots::Places::system());
    AppUpdates::CheckInput input;
    input.fetch = AppUpdates::live();
    input.country = storeCountry();
    input.os = systemVersion();
    input.testFlight = TestFlight::Client::configured();
    // Without a product or an installed copy, `own` stays unset and the check runs without it.
    if (std::optional<SelfUpdate::Product> product = SelfUpdate::Product::vantor(input.settings)) {
        if (auto copy = SelfUpdate::installed(*product, SelfUpdate::defaultRoots()))
            input.own = AppUpdates::Own{copy->version, copy->build, copy->path};
    }
    return remoteUpdates(AppUpdates::check(apps, catalogue, input));
}

std::vector<std::string> reportLines(const RemoteUpdates& report) {
    std::vector<std::string> lines;
    for (const RemoteUpdate& u : report.updates)
        lines.push_back(u.name + "  " + u.installed + " → " + u.available + "  [" + u.source + "]" + (u.link ? "  " + *u.link : ""));
    // Depends on the updates alone; apps that gave no answer are named in the summary that
    // follows.
    if (report.updates.empty()) lines.emplace_back("All checked apps are up to date.");
    std::string summary = "Checked: " + std::to_string(report.checked) + ".";
    if (!report.failed.empty()) summary += " No answer: " + Text::joined(report.failed, ", ") + ".";
    lines.push_back(std::move(summary));
    if (report.testFlight && !report.testFlight->empty())
        lines.push_back("From TestFlight, not checked: " + Text::joined(*report.testFlight, ", ") + ".");
    return lines;
}
