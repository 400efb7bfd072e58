#pragma once
// What quitting an app means: most apps are asked to quit; quitting the Simulator app
// shuts the simulators down instead.

#include <string>

struct QuitPlan {
    enum Kind {
        terminateApp,        // ask the app to quit
        shutDownSimulators,  // the Simulator app: shut the simulators down instead
    };
    Kind kind = terminateApp;

    constexpr QuitPlan(Kind kind_) : kind(kind_) {}
    friend bool operator==(QuitPlan, QuitPlan) = default;

    // The Simulator app at exactly its standard path shuts the simulators down; anything
    // else (another Xcode location, a trailing "/") is asked to quit.
    static QuitPlan forBundle(const std::string& bundlePath);
};
