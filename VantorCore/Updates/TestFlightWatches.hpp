#pragma once
// Watches on freshly uploaded TestFlight builds: one record per app in
// "testflight-watch.json" of the data directory, followed until App Store Connect has
// processed the app's next upload. Every read-change-write of the file holds
// "testflight-watch.lock"; a file that does not decode is set aside, never overwritten.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Updates/TestFlight.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TestFlightWatch {
    enum class State { waiting, processing, ready, failed };

    std::string bundleID;
    std::string name;
    Date since{};
    Date until{};
    State state = State::waiting;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<Date> checked;
    std::optional<Date> ended;

    friend bool operator==(const TestFlightWatch&, const TestFlightWatch&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("bundleID", self.bundleID)("name", self.name)("since", self.since)("until", self.until)("state", self.state)(
            "version", self.version)("build", self.build)("checked", self.checked)("ended", self.ended);
    }
};

std::string_view stateWord(TestFlightWatch::State state);
void jsonEncode(Json::Writer& w, const TestFlightWatch::State& state);
void jsonDecode(const Json::Value& v, TestFlightWatch::State& state);

namespace TestFlightWatches {

// "NAME  STATE", then two spaces and the known ones of "VERSION" and "(BUILD)".
std::string line(const TestFlightWatch& watch);

inline constexpr double defaultLife = 3600;
inline constexpr double shortestLife = 300;
inline constexpr double longestLife = 21600;
inline constexpr double every = 120;
inline constexpr double newsFor = 900;
inline constexpr double uploadWindow = 2700;

std::filesystem::path url();

// The live watches in file order: unended ones before their `until`, ended ones for
// `newsFor` seconds after `ended`. A missing or undecodable file has none.
std::vector<TestFlightWatch> current(Date now, const std::filesystem::path& file);

// Starts or restarts the watch of one app (life held between 300 and 21600 s).
void add(const std::string& bundleID, const std::optional<std::string>& name, std::optional<double> life, Date now,
         const std::filesystem::path& file);

// Ends the watch of one app; the file is rewritten also when none matched.
void remove(const std::string& bundleID, Date now, const std::filesystem::path& file);

// The watch with an upload folded in.
TestFlightWatch apply(const std::optional<TestFlight::Upload>& upload, const TestFlightWatch& watch, Date now);

// Asks App Store Connect about each due watch (unended, unchecked for `every` seconds)
// and writes what changed, merged with the file as it is then. `client` is called at
// most once, only when a watch is due. Never throws.
std::vector<TestFlightWatch> poll(Date now, const std::function<std::optional<TestFlight::Client>()>& client,
                                  const std::filesystem::path& file);

}  // namespace TestFlightWatches
