/*
 * Reports how far the connection is in place and renews outdated hook groups. status only reads;
 * refreshHooks writes, and only after finding a group of ours, a missing row and a working link.
 */
#include "VantorCore/Assistant/AssistantFiles.hpp"
#include "VantorCore/Assistant/HookGroups.hpp"
#include "VantorCore/Assistant/Integration.hpp"

#include <sys/stat.h>

namespace Integration {

namespace {

// A missing or non-object `hooks` becomes an empty object, which hooksComplete reports as
// incomplete.
nlohmann::json hooksOf(const nlohmann::json& settings) {
    auto hooks = settings.find("hooks");
    return hooks != settings.end() && hooks->is_object() ? *hooks : nlohmann::json::object();
}

}  // namespace

Status status(const Setup& setup) {
    const Places& places = setup.places;
    Status status;
    status.claudeCodeHooks = hooksComplete(hooksOf(readObject(places.claudeSettings)));
    status.claudeCodeMCP = hasServer(places.claudeJSON, serverName);
    status.claudeDesktopMCP = hasServer(places.desktopConfig, serverName);
    struct stat st {};
    status.cliLinked = ::stat(places.linkPath.c_str(), &st) == 0;
    status.claudeDesktopInstalled = places.desktopInstalled();
    // Calling an empty std::function would throw.
    if (setup.findClaude) status.claudeCLI = setup.findClaude();
    return status;
}

void refreshHooks(const Places& places) {
    const nlohmann::json settings = readObject(places.claudeSettings);
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !holdsOwnHook(*hooks)) return;  // never connected: nothing is added
    struct stat st {};
    // A changed timeout alone does not count as incomplete, so it causes no rewrite.
    if (hooksComplete(*hooks) || ::stat(places.linkPath.c_str(), &st) != 0) return;
    const std::string command = hookCommand(places.linkPath);
    editJSON(places.claudeSettings, [&](nlohmann::json& object) {
        auto now = object.find("hooks");
        // Ownership is tested again on the object being edited, since the settings may have
        // changed after the first read.
        if (now != object.end() && holdsOwnHook(*now)) *now = putHooks(*now, command);
    });
}

}  // namespace Integration
