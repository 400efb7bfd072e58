#pragma once
// The app update check: which installed apps have a newer version, where each update
// comes from and which apps were not asked. Apps that name an https appcast in their
// desktop entry ("X-SUFeedURL") are asked, at most four at a time; the product's own
// release feed is asked for the product itself.

#include "Platform/AppRoots.hpp"
#include "Platform/HttpRequest.hpp"
#include "VantorCore/Updates/TestFlight.hpp"
#include "VantorCore/Updates/UpdateRecords.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AppUpdates {

// Bytes of an https address; throws on a transport error or a status other than 200.
using Fetch = SelfUpdate::Fetch;

struct OsVersion {
    int major = 0, minor = 0, patch = 0;
};

// The running system's version as minimum versions are compared with it ("14.5.0").
std::string osVersionText(int major, int minor, int patch);

struct Own {
    std::string version;
    std::string build;
    std::string path;  // the installed copy
};

struct CheckInput {
    std::optional<Own> own;         // absent: the product's own feed is not asked
    std::string country = "US";
    std::optional<OsVersion> os;    // absent: every minimum system version counts as met
    Fetch fetch;
    std::vector<double> retryWaits{3, 6};  // seconds between the attempts of a feed read
    SelfUpdate::Settings settings = SelfUpdate::Settings::builtIn();
    std::optional<TestFlight::Client> testFlight;  // absent: TestFlight apps are not asked
};

// The candidate of one installed app: an app in a folder or an AppImage whose desktop
// entry (`entry`, the one its identifier names) holds an https "X-SUFeedURL"; snaps and
// Flatpaks give none.
std::optional<Candidate> candidate(const Uninstall::App& app, const AppRoots::Catalogue::Entry* entry);
std::vector<Candidate> candidates(const std::vector<Uninstall::App>& apps, const AppRoots::Catalogue& catalogue);

// Reads `url`, trying again after each of `waits` seconds; throws the last failure.
std::string retriedRead(const std::string& url, const Fetch& fetch, const std::vector<double>& waits);

struct SparkleItem {
    std::string build;
    std::optional<std::string> short_;
    std::optional<std::string> notes;
    std::optional<std::string> minimumOS;
    friend bool operator==(const SparkleItem&, const SparkleItem&) = default;
};

// The newest item of an appcast outside every channel, with a build, that this system
// may run; none when the appcast does not read or no item qualifies.
std::optional<SparkleItem> bestSparkleItem(std::string_view appcast, const std::optional<OsVersion>& os);

// A TestFlight app against the newest build its testers can install; never throws.
Outcome testFlightOutcome(const Candidate& candidate, const TestFlight::Client& client);

// The outcome for one candidate; never throws (a failed read is `failed`).
Outcome outcome(const Candidate& candidate, const CheckInput& input);

// The check of `apps` (candidates by `catalogue`). Never throws.
Report check(const std::vector<Uninstall::App>& apps, const AppRoots::Catalogue& catalogue, const CheckInput& input);

// The default fetch: one GET with the check's idle time-out of 15 s.
Fetch live(HttpRequest::Options options = {});

// The link of the product's own update: its web page; none when no page host is built in.
std::optional<std::string> tavrinPage(const SelfUpdate::Settings& settings);

}  // namespace AppUpdates
