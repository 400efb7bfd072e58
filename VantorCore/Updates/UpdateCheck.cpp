/*
 * Turns the installed apps into a report of available updates. candidates picks the apps whose
 * desktop entry names an https feed, check lets up to four threads call outcome on them, and once
 * these have ended it sorts the results into the report's lists. The product's own release feed is
 * read afterwards on the calling thread. The threads share an atomic index and a result list
 * behind a mutex, and only read the candidates and the input.
 */
#include "VantorCore/Updates/UpdateCheck.hpp"

#include "VantorCore/Text/StandardOrder.hpp"
#include "VantorCore/Updates/VersionOrder.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace AppUpdates {

namespace {

// Candidate checks in flight at once.
constexpr size_t inFlight = 4;

std::optional<std::string> extra(const AppRoots::Catalogue::Entry& entry, const char* key) {
    auto it = entry.extras.find(key);
    if (it == entry.extras.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// Snaps are known by a prefix, Flatpaks by a match anywhere, as these live both under
// /var/lib/flatpak/app/ and in a user's ~/.local/share/flatpak/app/.
bool sandboxed(const std::string& path) {
    return path.rfind("/snap/", 0) == 0 || path.find("/flatpak/app/") != std::string::npos;
}

}  // namespace

std::optional<Candidate> candidate(const Uninstall::App& app, const AppRoots::Catalogue::Entry* entry) {
    if (!entry || sandboxed(app.path)) return std::nullopt;
    std::optional<std::string> feed = extra(*entry, "X-SUFeedURL");
    if (!feed || feed->rfind("https://", 0) != 0 || feed->size() == 8) return std::nullopt;
    return Candidate{app, extra(*entry, "X-CFBundleVersion"), Source::sparkle, feed};
}

std::vector<Candidate> candidates(const std::vector<Uninstall::App>& apps, const AppRoots::Catalogue& catalogue) {
    std::map<std::string, const AppRoots::Catalogue::Entry*> byId;
    // emplace does not replace, so the first entry wins when two share an id.
    for (const auto& entry : catalogue.entries()) byId.emplace(entry.id, &entry);
    std::vector<Candidate> out;
    for (const Uninstall::App& app : apps) {
        auto it = app.bundleID ? byId.find(*app.bundleID) : byId.end();
        if (auto c = candidate(app, it == byId.end() ? nullptr : it->second)) out.push_back(std::move(*c));
    }
    return out;
}

std::string retriedRead(const std::string& url, const Fetch& fetch, const std::vector<double>& waits) {
    // `waits` holds the pauses between attempts: {3, 6} allows three, at once, after 3 seconds and
    // after 6 more. With an empty list there is one attempt, and its failure goes straight to the
    // caller.
    for (size_t attempt = 0;; ++attempt) {
        try {
            return fetch(url);
        } catch (const std::exception&) {
            if (attempt >= waits.size()) throw;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(waits[attempt]));
    }
}

Report check(const std::vector<Uninstall::App>& apps, const AppRoots::Catalogue& catalogue, const CheckInput& input) {
    const std::vector<Candidate> list = candidates(apps, catalogue);
    std::vector<Outcome> outcomes;
    std::mutex lock;
    std::atomic<size_t> next{0};
    {
        // The jthreads join when this block ends, so `outcomes` is complete below it and is read
        // without the lock. What they capture by reference has to be declared outside the block to
        // outlive them.
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < std::min(inFlight, list.size()); ++i) {
            workers.emplace_back([&] {
                // next++ gives each index to one worker, so a slow feed holds up only its own
                // worker. The lock is taken after outcome returns; held during the call, it would
                // make the checks run one by one.
                for (size_t at; (at = next++) < list.size();) {
                    Outcome o = outcome(list[at], input);
                    std::lock_guard g(lock);
                    outcomes.push_back(std::move(o));
                }
            });
        }
    }

    Report report;
    report.date = Clock::now();
    report.testFlight.emplace();
    report.checked = static_cast<std::int64_t>(list.size());
    report.notChecked = static_cast<std::int64_t>(apps.size() - list.size());
    for (Outcome& o : outcomes) {
        switch (o.kind) {
        case Outcome::Kind::update: report.updates.push_back(std::move(*o.update)); break;
        case Outcome::Kind::failed: report.failed.push_back(o.name); break;
        case Outcome::Kind::tooNew: report.tooNew.push_back(o.name); break;
        case Outcome::Kind::unchecked:
            report.testFlight->push_back(o.name);
            // Ten apps with six candidates, one of them unchecked, give a `checked` of 5 and a
            // `notChecked` of 4, before the product itself is counted.
            --report.checked;
            break;
        case Outcome::Kind::none: break;
        }
    }

    std::optional<SelfUpdate::Product> product = SelfUpdate::Product::vantor(input.settings);
    if (input.own && product) {
        // Counted before the request, so the product is part of `checked` even when its feed fails
        // and its name goes to `failed`.
        ++report.checked;
        try {
            std::optional<SelfUpdate::Release> release =
                SelfUpdate::check(*product, input.own->version, input.own->build, input.fetch, input.settings);
            if (release) {
                // A newer build of the same version shows its build, so the line does not read "2.0 → 2.0".
                const bool byBuild = !isNewer(release->version, input.own->version);
                const auto shown = [byBuild](const std::string& version, const std::string& build) {
                    return byBuild ? version + " (" + build + ")" : version;
                };
                report.updates.push_back(Update{product->name, input.own->path, shown(input.own->version, input.own->build),
                                                shown(release->version, release->build), Source::tavrin,
                                                tavrinPage(input.settings), *release});
            }
        } catch (const std::exception&) {
            report.failed.push_back(product->name);
        }
    }

    std::stable_sort(report.updates.begin(), report.updates.end(),
                     [](const Update& a, const Update& b) { return Text::caseInsensitiveLess(a.name, b.name); });
    // Outcomes arrive in the order the workers finish, so unsorted lists could differ from run to
    // run.
    for (auto* names : {&report.failed, &report.tooNew, &*report.testFlight}) std::sort(names->begin(), names->end());
    return report;
}

Fetch live(HttpRequest::Options options) {
    options.userAgent = "TavrinVantor";
    options.idleSeconds = 15;
    // The options are captured by value because the returned function outlives this call. Its user
    // agent and idle limit replace those the caller passed in.
    return [options](const std::string& url) {
        HttpRequest::Response response = HttpRequest::get(url, options);
        if (response.status != 200) throw SelfUpdate::Failure("HTTP status " + std::to_string(response.status));
        return std::move(response.body);
    };
}

std::optional<std::string> tavrinPage(const SelfUpdate::Settings& settings) {
    if (settings.pageHost.empty()) return std::nullopt;
    return "https://" + settings.pageHost + "/";
}

}  // namespace AppUpdates
