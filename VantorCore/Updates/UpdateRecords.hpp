#pragma once
// The records of the app update check: where an update comes from, one available
// update, the report of a whole check, a candidate app and the outcome for one candidate.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AppUpdates {

enum class Source { appStore, sparkle, tavrin, testFlight };

std::string_view sourceText(Source source);
// Exactly one of the four texts (case-sensitive); none for any other.
std::optional<Source> sourceFrom(std::string_view text);
void jsonEncode(Json::Writer& w, const Source& source);
void jsonDecode(const Json::Value& v, Source& source);

struct Update {
    std::string name;
    std::string path;  // also the update's identity in lists
    std::string installed;
    std::string available;
    Source source = Source::sparkle;
    std::optional<std::string> link;
    std::optional<SelfUpdate::Release> release;  // the product's own update only

    friend bool operator==(const Update&, const Update&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("path", self.path)("installed", self.installed)("available", self.available)(
            "source", self.source)("link", self.link)("release", self.release);
    }
};

struct Report {
    Date date{};
    std::vector<Update> updates;
    std::int64_t checked = 0;
    std::int64_t notChecked = 0;
    std::vector<std::string> failed;
    std::vector<std::string> tooNew;
    std::optional<std::vector<std::string>> testFlight;

    friend bool operator==(const Report&, const Report&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("updates", self.updates)("checked", self.checked)("notChecked", self.notChecked)(
            "failed", self.failed)("tooNew", self.tooNew)("testFlight", self.testFlight);
    }
};

struct Candidate {
    Uninstall::App app;
    std::optional<std::string> build;  // the app's bundle version, from its desktop entry
    Source source = Source::sparkle;
    std::optional<std::string> feed;   // the appcast's https address
};

struct Outcome {
    enum class Kind { update, failed, tooNew, unchecked, none };
    Kind kind = Kind::none;
    std::optional<Update> update;  // with `update`
    std::string name;              // the candidate app's name, with the other kinds

    static Outcome found(Update update) { return {Kind::update, std::move(update), {}}; }
    static Outcome of(Kind kind, std::string name) { return {kind, std::nullopt, std::move(name)}; }
    static Outcome nothing() { return {}; }
};

}  // namespace AppUpdates
