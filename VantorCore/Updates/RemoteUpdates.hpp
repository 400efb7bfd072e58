#pragma once
// The app-updates report as other programs read it (`tavvan updates --json` and paired
// devices): the check's date, the updates, how many apps were asked, which gave no
// answer and which TestFlight apps were not asked. Written in the wire form.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"
#include "VantorCore/Updates/UpdateRecords.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One app with a newer version.
struct RemoteUpdate {
    std::string name;
    std::string installed;
    std::string available;
    std::string source;  // "appStore", "sparkle", "tavrin" or "testFlight"
    std::optional<std::string> link;
    std::optional<std::string> path;  // for "testFlight" only
    // The name followed directly by the installed version.
    std::string identity() const { return name + installed; }

    friend bool operator==(const RemoteUpdate& a, const RemoteUpdate& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("installed", self.installed)("available", self.available)("source", self.source)(
            "link", self.link)("path", self.path);
    }
};

// The result of an update check.
struct RemoteUpdates {
    Date date{};
    std::vector<RemoteUpdate> updates;
    std::int64_t checked = 0;
    std::vector<std::string> failed;                     // apps whose update source did not answer
    std::optional<std::vector<std::string>> testFlight;  // TestFlight apps that could not be checked

    friend bool operator==(const RemoteUpdates& a, const RemoteUpdates& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("updates", self.updates)("checked", self.checked)("failed", self.failed)("testFlight",
                                                                                                       self.testFlight);
    }
};

// The report of a check as others read it.
RemoteUpdates remoteUpdates(const AppUpdates::Report& report);

// The report as text lines: one per update ("NAME  1.0 → 1.1  [source]  LINK"), or that
// all are up to date, the summary with the apps that gave no answer, and the TestFlight
// apps that were not asked.
std::vector<std::string> reportLines(const RemoteUpdates& report);

// The store country: the default locale's region, "US" when it names none.
std::string storeCountry();

// The running system's version as the numbers leading its kernel release
// (sys/kernel/osrelease under `procRoot`: "6.1.0-28-amd64" is 6.1.0); none when it does
// not begin with a number.
std::optional<AppUpdates::OsVersion> systemVersion(const std::filesystem::path& procRoot = "/proc");

// Lists the installed apps (not measured, 20 s), finds the product's installed copy under
// /opt and ~/.local/opt, runs the check against the store country, this system's version
// and the TestFlight client when a key is set up, and waits for it.
RemoteUpdates currentAppUpdates();
