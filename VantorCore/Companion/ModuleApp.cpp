/*
 * Builds the fixed list of four companion programs from the update settings and answers questions
 * about its entries. catalogue derives the addresses from the update host, all keeps one such list
 * for the whole process, and find hands out pointers into that list. importedKey and wasOn pick
 * their rule by the entry's id.
 */
#include "VantorCore/Companion/ModuleApp.hpp"

#include <functional>

namespace {

ModuleApp catalogueEntry(const SelfUpdate::Settings& settings, std::string id, std::string name, std::string file) {
    // An empty host leaves site, folder and feed empty together, so no address is built around a
    // missing host name. With a host, id "bar" gives a folder ending in "/apps/bar/" and a feed
    // that adds "version.json".
    const std::string site = settings.updateHost.empty() ? std::string() : "https://" + settings.updateHost;
    const std::string folder = site.empty() ? std::string() : site + "/apps/" + id + "/";
    SelfUpdate::Product product{name, "com.plorva." + name, folder.empty() ? folder : folder + "version.json",
                                std::nullopt, std::move(file)};
    return ModuleApp{std::move(id), std::move(product), folder};
}

}  // namespace

std::vector<ModuleApp> ModuleApp::catalogue(const SelfUpdate::Settings& settings) {
    return {catalogueEntry(settings, "bar", "Corvel", "corvel"), catalogueEntry(settings, "dock", "Pallen", "pallen"),
            catalogueEntry(settings, "notch", "Lintra", "lintra"), catalogueEntry(settings, "day", "Sennet", "sennet")};
}

const std::vector<ModuleApp>& ModuleApp::all() {
    // Built on the first call and constant afterwards, which keeps the pointers from find valid.
    static const std::vector<ModuleApp> entries = catalogue(SelfUpdate::Settings::builtIn());
    return entries;
}

const ModuleApp* ModuleApp::find(std::string_view id) {
    for (const ModuleApp& app : all())
        if (app.id == id) return &app;
    return nullptr;
}

const std::set<std::string>& ModuleApp::unreleased() {
    static const std::set<std::string> none;
    return none;
}

bool ModuleApp::importedKey(std::string_view key, const ModuleApp& app) {
    if (app.id == "bar") {
        if (key.starts_with("menuBar")) return true;
        return key.starts_with("NSStatusItem") && (key.find("TavrinVantorHidden") != std::string_view::npos ||
                                                   key.find("TavrinVantorAlwaysHidden") != std::string_view::npos);
    }
    if (app.id == "dock") return key.starts_with("tools");
    return false;
}

bool ModuleApp::wasOn(const ModuleApp& app, const std::vector<std::pair<std::string, DefaultsValue>>& settings) {
    if (app.id == "bar") {
        // The first "menuBarSections" entry decides, and a value that is not a bool counts as off.
        // For "dock" one true bool among the "tools" keys is enough.
        for (const auto& [key, value] : settings)
            if (key == "menuBarSections") return std::holds_alternative<bool>(value) && std::get<bool>(value);
        return false;
    }
    if (app.id == "dock") {
        for (const auto& [key, value] : settings)
            if (key.starts_with("tools") && std::holds_alternative<bool>(value) && std::get<bool>(value)) return true;
    }
    return false;
}

std::size_t std::hash<ModuleApp>::operator()(const ModuleApp& app) const noexcept {
    std::size_t seed = 0;
    for (const std::string* part : {&app.id, &app.product.name, &app.product.bundleID, &app.product.feed,
                                    &app.product.fileName, &app.page})
        seed = seed * 31 + std::hash<std::string>()(*part);
    // An absent former name is hashed as a single zero byte, which keeps it distinct from an empty
    // one.
    return seed * 31 + std::hash<std::string>()(app.product.formerName.value_or(std::string(1, '\0')));
}
