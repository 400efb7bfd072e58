#include "VantorCore/Lending/SecretPaths.hpp"

#include "VantorCore/Text/Lowered.hpp"
#include "VantorCore/Text/PathComponents.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace SecretPaths {

namespace {

// Every list is lower case: paths are compared lower-cased.
constexpr std::array<std::string_view, 7> secretFolders = {".aws", ".ssh", ".gnupg", ".docker", ".kube", ".codex", "keychains"};

constexpr std::array<std::string_view, 13> secretFiles = {
    ".envrc", ".netrc", ".dev.vars", ".npmrc", ".pypirc", "id_rsa", "id_ed25519", "id_ecdsa", "id_dsa",
    "credentials.json", ".git-credentials", "authorized_keys", "known_hosts",
};

constexpr std::array<std::string_view, 4> keyFilePrefixes = {"id_rsa", "id_ed25519", "id_ecdsa", "id_dsa"};

constexpr std::array<std::string_view, 10> secretExtensions = {
    "p8", "p12", "pfx", "pem", "key", "keychain", "keychain-db", "mobileprovision", "jks", "keystore",
};

template <size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

template <size_t N> bool startsWithAny(const std::array<std::string_view, N>& prefixes, std::string_view name) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return name.starts_with(p); });
}

bool secretComponent(std::string_view name) {
    return name == ".env" || name.starts_with(".env.") || listed(secretFiles, name) || startsWithAny(keyFilePrefixes, name);
}

// The text after the last dot of a name. A name whose only dot leads it (".pem") counts
// as having that extension, so a key saved under its bare extension is still caught.
std::string_view extension(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

bool isSecret(const std::string& path) {
    const std::string lowered = Text::lowered(path);
    const std::vector<std::string_view> parts = Text::pathComponents(lowered);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (listed(secretFolders, parts[i])) return true;
        if (parts[i] == ".config" && i + 1 < parts.size() && parts[i + 1] == "gh") return true;
    }
    if (parts.empty()) return false;
    if (std::any_of(parts.begin(), parts.end(), secretComponent)) return true;
    return listed(secretExtensions, extension(parts.back()));
}

}  // namespace SecretPaths
