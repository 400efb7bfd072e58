#pragma once
// The settings files of remote access that keep the session host alive while idle,
// read afresh at each call from the "remote" folder: remote access is on ("enabled"
// exists), the assistant connector is on ("claude-remote.json" with "enabled" true),
// paired machines may run jobs here ("runners-config.json" with "enabled" true and at
// least one runner). A missing or undecodable file counts as off.

#include <filesystem>

namespace Term::RemoteSettings {

std::filesystem::path folder();

bool remoteAccessOn(const std::filesystem::path& folder);
bool connectorOn(const std::filesystem::path& folder);
bool runnersOn(const std::filesystem::path& folder);

}  // namespace Term::RemoteSettings
