#pragma once
// The maker's four companion programs, which the application installs, connects and
// opens as modules: Corvel (menu bar), Pallen (Dock), Lintra (notch) and Sennet (day
// planner). Always listed in the order bar, dock, notch, day.

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ModuleApp {
    std::string id;               // "bar", "dock", "notch" or "day"
    SelfUpdate::Product product;  // name, identifier, release feed, installed file name
    std::string page;             // the module's product page

    const std::string& name() const { return product.name; }
    const std::string& bundleID() const { return product.bundleID; }
    // The settings key under which the owner's "connected" choice is kept.
    std::string connectedKey() const { return "moduleConnected." + id; }

    friend bool operator==(const ModuleApp&, const ModuleApp&) = default;

    // The catalogue on the settings this program was built with, made once.
    static const std::vector<ModuleApp>& all();
    // The catalogue on other settings: feeds and pages on the update host; without a
    // host the addresses are empty and nothing is asked.
    static std::vector<ModuleApp> catalogue(const SelfUpdate::Settings& settings);
    // The entry with this id in all(); null for another id.
    static const ModuleApp* find(std::string_view id);
    // Ids of modules not offered publicly yet.
    static const std::set<std::string>& unreleased();

    // Whether a settings key belonged to the module's former built-in feature.
    static bool importedKey(std::string_view key, const ModuleApp& app);
    // Whether that former feature was switched on in a settings domain's keys, given in
    // the domain's own order.
    static bool wasOn(const ModuleApp& app, const std::vector<std::pair<std::string, DefaultsValue>>& settings);
};

template <> struct std::hash<ModuleApp> {
    std::size_t operator()(const ModuleApp& app) const noexcept;
};
