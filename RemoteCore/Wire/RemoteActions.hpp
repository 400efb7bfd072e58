#pragma once
// The owner's action requests and their results, the action log as a device reads it, and outside terminals.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Ask a machine to quit one of its running apps.
struct RemoteQuit {
    std::string name;
    std::string bundlePath;  // the app is quit only while the process is still this app
    std::optional<std::string> bundleID;
    std::int32_t pid = 0;
    bool force = false;

    friend bool operator==(const RemoteQuit& a, const RemoteQuit& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("bundlePath", self.bundlePath)("bundleID", self.bundleID)("pid", self.pid)("force",
                                                                                                         self.force);
    }
};

// Stop one AI process.
struct RemoteStop {
    std::int32_t pid = 0;

    friend bool operator==(const RemoteStop& a, const RemoteStop& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("pid", self.pid); }
};

// The answer to every action: whether it was done, in one sentence.
struct RemoteResult {
    bool ok = false;
    std::string message;  // English
    std::optional<std::string> messageRu;
    std::optional<std::string> messageHe;
    std::optional<std::string> bundlePath;
    std::optional<bool> ignored;  // the app was asked to quit and did not exit in time

    friend bool operator==(const RemoteResult& a, const RemoteResult& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("ok", self.ok)("message", self.message)("messageRu", self.messageRu)("messageHe", self.messageHe)(
            "bundlePath", self.bundlePath)("ignored", self.ignored);
    }
};

// One line of the action log.
struct RemoteAction {
    Date date{};
    std::string actor;
    std::string kind;
    std::string name;
    std::string detail;
    // The date as seconds since 1970, a hyphen and the name.
    std::string id() const;

    friend bool operator==(const RemoteAction& a, const RemoteAction& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("actor", self.actor)("kind", self.kind)("name", self.name)("detail", self.detail);
    }
};

// One session of an outside terminal.
struct ExternalSession {
    std::string id;  // "BUNDLE|KEY"
    std::string app;
    std::string name;
    std::string tty;
    bool busy = false;

    friend bool operator==(const ExternalSession& a, const ExternalSession& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("app", self.app)("name", self.name)("tty", self.tty)("busy", self.busy);
    }
};

// Text typed into an outside terminal's session as one line.
struct ExternalInput {
    std::string text;

    friend bool operator==(const ExternalInput& a, const ExternalInput& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("text", self.text); }
};

// The label an assistant client's actions are listed under: "Claude" without a name, the
// name itself when it holds "claude" in any letter case, else "Claude (NAME)".
std::string assistantCallerLabel(const std::string& name);
