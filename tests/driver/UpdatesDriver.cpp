// Drives the product's own update feed, preparing and swapping a release and the
// TestFlight poll, one command per run, for tests that play the servers:
//
//   updates-driver [OPTIONS] check VERSION BUILD     the check of no other app, with the
//                                                    own copy at VERSION BUILD: its report
//   updates-driver [OPTIONS] prepare VERSION BUILD   reads the feed, prepares its release
//                                                    for a copy at VERSION BUILD; prints
//                                                    each step and the staged folder
//   updates-driver swap INSTALLED STAGED PID [--no-relaunch] [--wait SECONDS]
//                                                    SECONDS: how long PID is waited for
//   updates-driver tidy INSTALLED                    removes the former releases beside
//                                                    INSTALLED, as the next start does
//   updates-driver [OPTIONS] poll                    polls the TestFlight watches, prints
//                                                    the watches as `testflight watching`
//
// OPTIONS: --host HOST (update host), --page-host HOST, --keys HEX[,HEX...],
// --ca FILE (trusted roots), --connect-to HOST:PORT:ADDRESS:PORT (repeatable).
// Exit status 0, or 1 with the failure's text on standard output, 2 on wrong use.

#include "Platform/AppRoots.hpp"
#include "VantorCore/Updates/RemoteUpdates.hpp"
#include "VantorCore/Updates/TestFlightWatches.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Setup {
    SelfUpdate::Settings settings;
    HttpRequest::Options http;
    std::vector<std::string> words;
};

std::optional<Setup> setupOf(int argc, char** argv) {
    Setup s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = a == "--host" || a == "--page-host" || a == "--keys" || a == "--ca" || a == "--connect-to";
        if (!valued) {
            s.words.push_back(a);
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string v = argv[++i];
        if (a == "--host") s.settings.updateHost = v;
        else if (a == "--page-host") s.settings.pageHost = v;
        else if (a == "--keys") s.settings.keys = SelfUpdate::keysFromHex(v);
        else if (a == "--ca") s.http.caBundle = v;
        else s.http.connectTo.push_back(v);
    }
    return s;
}

void say(const std::string& text) { std::printf("%s\n", text.c_str()); }

int check(const Setup& s) {
    if (s.words.size() != 3) return 2;
    AppUpdates::CheckInput input;
    input.settings = s.settings;
    input.fetch = AppUpdates::live(s.http);
    input.own = AppUpdates::Own{s.words[1], s.words[2], "/opt/tavrin-kelvane"};
    AppRoots::Places none;
    const AppRoots::Catalogue catalogue(none);
    for (const std::string& line : reportLines(remoteUpdates(AppUpdates::check({}, catalogue, input)))) say(line);
    return 0;
}

int prepare(const Setup& s) {
    if (s.words.size() != 3) return 2;
    std::optional<SelfUpdate::Product> product = SelfUpdate::Product::vantor(s.settings);
    if (!product) return 2;
    const AppUpdates::Fetch fetch = AppUpdates::live(s.http);
    std::optional<SelfUpdate::Release> release = SelfUpdate::parse(fetch(product->feed), s.settings.updateHost);
    if (!release) throw SelfUpdate::Failure("the release feed does not read");
    const SelfUpdate::Installed current{"/opt/tavrin-kelvane", s.words[1], s.words[2]};
    const std::string staged = SelfUpdate::prepare(*release, *product, current, [](SelfUpdate::Step step) {
        say(step == SelfUpdate::Step::downloading ? "downloading" : step == SelfUpdate::Step::verifying ? "verifying" : "ready");
        std::fflush(stdout);
    }, s.settings, s.http);
    say(staged);
    return 0;
}

int swap(const Setup& s) {
    if (s.words.size() < 4) return 2;
    bool relaunch = true;
    double patience = 30;
    for (std::size_t i = 4; i < s.words.size(); ++i) {
        if (s.words[i] == "--no-relaunch") relaunch = false;
        else if (s.words[i] == "--wait" && i + 1 < s.words.size()) patience = std::stod(s.words[++i]);
        else return 2;
    }
    std::optional<SelfUpdate::Product> product = SelfUpdate::Product::vantor(SelfUpdate::Settings{"local", "", {}});
    SelfUpdate::swap(s.words[1], s.words[2], static_cast<std::int32_t>(std::stol(s.words[3])), relaunch, *product, patience);
    return 0;
}

int tidy(const Setup& s) {
    if (s.words.size() != 2) return 2;
    std::optional<SelfUpdate::Product> product = SelfUpdate::Product::vantor(SelfUpdate::Settings{"local", "", {}});
    for (const std::string& failure : SelfUpdate::removeFormerReleases(s.words[1], *product)) say(failure);
    return 0;
}

int poll(const Setup& s) {
    const auto list = TestFlightWatches::poll(Clock::now(), [&] { return TestFlight::Client::configured(s.http); },
                                              TestFlightWatches::url());
    for (const TestFlightWatch& w : list) say(TestFlightWatches::line(w));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Setup> setup = setupOf(argc, argv);
    if (!setup || setup->words.empty()) {
        std::fprintf(stderr, "usage: updates-driver [OPTIONS] check|prepare|swap|tidy|poll ...\n");
        return 2;
    }
    const std::string& command = setup->words.front();
    try {
        int status = 2;
        if (command == "check") status = check(*setup);
        else if (command == "prepare") status = prepare(*setup);
        else if (command == "swap") status = swap(*setup);
        else if (command == "tidy") status = tidy(*setup);
        else if (command == "poll") status = poll(*setup);
        if (status == 2) std::fprintf(stderr, "updates-driver: wrong use\n");
        return status;
    } catch (const std::exception& e) {
        say(e.what());
        return 1;
    }
}
