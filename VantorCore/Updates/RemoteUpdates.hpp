#pragma once
// The app-updates report as other programs read it (`tavvan updates --json` and paired
// devices): the check's date, the updates, how many apps were asked, which gave no
// answer and which TestFlight apps were not asked. Written in the wire form.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Updates/UpdateRecords.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RemoteUpdate {
    std::string name;
    std::string installed;
    std::string available;
    std::string source;  // "appStore", "sparkle", "tavrin" or "testFlight"
    std::optional<std::string> link;
    std::optional<std::string> path;  // TestFlight updates only

    friend bool operator==(const RemoteUpdate&, const RemoteUpdate&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("installed", self.installed)("available", self.available)("source", self.source)(
            "link", self.link)("path", self.path);
    }
};

struct RemoteUpdates {
    Date date{};
    std::vector<RemoteUpdate> updates;
    std::int64_t checked = 0;
    std::vector<std::string> failed;
    std::optional<std::vector<std::string>> testFlight;

    friend bool operator==(const RemoteUpdates&, const RemoteUpdates&) = default;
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

// Lists the installed apps (not measured, 20 s), finds the product's installed copy under
// /opt and ~/.local/opt, runs the check and waits for it.
RemoteUpdates currentAppUpdates();
