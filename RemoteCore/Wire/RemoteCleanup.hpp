#pragma once
// Cleanup, update, volume and installed-app payloads, and the requests a device sends about them.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"
#include "VantorCore/Updates/RemoteUpdates.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One thing the machine can clean.
struct RemoteCleanupItem {
    std::string id;  // sent back in RemoteClean
    std::string title;
    std::string titleRu;
    std::optional<std::int64_t> bytes;  // what cleaning would free; absent when not measured
    std::string after;                  // what happens after cleaning
    std::string afterRu;
    bool recommended = false;
    std::optional<std::string> skipped;  // why it cannot be cleaned now
    std::optional<std::string> skippedRu;

    friend bool operator==(const RemoteCleanupItem& a, const RemoteCleanupItem& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("titleRu", self.titleRu)("bytes", self.bytes)("after", self.after)(
            "afterRu", self.afterRu)("recommended", self.recommended)("skipped", self.skipped)("skippedRu",
                                                                                               self.skippedRu);
    }
};

// Clean the chosen items.
struct RemoteClean {
    std::vector<std::string> ids;

    friend bool operator==(const RemoteClean& a, const RemoteClean& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("ids", self.ids); }
};

// What a clean did.
struct RemoteCleanResult {
    std::vector<std::string> cleaned;
    std::map<std::string, std::string> skipped;  // the reason, by id, for each item not cleaned
    std::int64_t freedBytes = 0;
    std::vector<std::string> errors;

    friend bool operator==(const RemoteCleanResult& a, const RemoteCleanResult& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("cleaned", self.cleaned)("skipped", self.skipped)("freedBytes", self.freedBytes)("errors", self.errors);
    }
};

// Open the test-build app at an app.
struct RemoteTestFlight {
    std::string path;

    friend bool operator==(const RemoteTestFlight& a, const RemoteTestFlight& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("path", self.path); }
};

// One mounted volume.
struct RemoteDisk {
    std::string name;
    std::string path;
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;
    std::int64_t purgeableBytes = 0;
    bool isStartup = false;

    friend bool operator==(const RemoteDisk& a, const RemoteDisk& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("path", self.path)("totalBytes", self.totalBytes)("freeBytes", self.freeBytes)(
            "purgeableBytes", self.purgeableBytes)("isStartup", self.isStartup);
    }
};

// One app that can be uninstalled.
struct RemoteInstalledApp {
    std::string name;
    std::string path;  // sent back in RemoteUninstall
    std::optional<std::string> version;
    std::optional<std::int64_t> bytes;
    bool running = false;

    friend bool operator==(const RemoteInstalledApp& a, const RemoteInstalledApp& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("path", self.path)("version", self.version)("bytes", self.bytes)("running", self.running);
    }
};

// Uninstall one app.
struct RemoteUninstall {
    std::string path;
    bool quitFirst = false;  // a running app is uninstalled only when true

    friend bool operator==(const RemoteUninstall& a, const RemoteUninstall& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("quitFirst", self.quitFirst);
    }
};
