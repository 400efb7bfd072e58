#include "VantorCore/Lending/SecretPaths.hpp"

#include "VantorCore/Text/Lowered.hpp"
#include "VantorCore/Text/PathComponents.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace SecretPaths {

namespace {

// Every list is lower case: paths are compared lower-cased.
constexpr std::array<std::string_view, 9> secretFolders = {
    ".aws", ".ssh", ".gnupg", ".docker", ".kube", ".codex", "keychains", ".azure", ".mongosh",
};

// Credential files and the histories of shells, database clients and interpreters, which
// hold whatever was typed on their command lines, passwords included.
constexpr std::array<std::string_view, 33> secretFiles = {
    ".envrc", ".netrc", ".dev.vars", ".npmrc", ".pypirc", "id_rsa", "id_ed25519", "id_ecdsa", "id_dsa",
    "credentials.json", ".git-credentials", "authorized_keys", "known_hosts", ".vault-token", ".pgpass",
    "credentials.tfrc.json", ".my.cnf", ".mylogin.cnf", ".bash_history", ".zsh_history", ".zhistory", ".histfile",
    ".sh_history", ".ksh_history", "fish_history", ".psql_history", ".mysql_history", ".sqlite_history",
    ".rediscli_history", ".dbshell", ".python_history", ".node_repl_history", ".irb_history",
};

// Folders and files that are secret only below a certain folder: the tools' own places in a
// home folder, wherever a copy of it lies.
constexpr std::array<std::array<std::string_view, 3>, 12> secretSequences = {{
    {".config", "gh", ""},
    {".config", "gcloud", ""},
    {".config", "rclone", ""},
    {".config", "hub", ""},
    {".config", "git", "credentials"},
    {".cargo", "credentials", ""},
    {".cargo", "credentials.toml", ""},
    {".m2", "settings.xml", ""},
    {".m2", "settings-security.xml", ""},
    {".gradle", "gradle.properties", ""},
    {".gem", "credentials", ""},
    {".terraform.d", "credentials.tfrc.json", ""},
}};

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

// True when the components from `at` on begin with `sequence` (its empty entries end it).
bool startsSequence(const std::vector<std::string_view>& parts, size_t at, const std::array<std::string_view, 3>& sequence) {
    for (std::string_view expected : sequence) {
        if (expected.empty()) return true;
        if (at >= parts.size() || parts[at] != expected) return false;
        ++at;
    }
    return true;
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
        if (std::any_of(secretSequences.begin(), secretSequences.end(), [&](const auto& sequence) {
                return startsSequence(parts, i, sequence);
            }))
            return true;
    }
    if (parts.empty()) return false;
    if (std::any_of(parts.begin(), parts.end(), secretComponent)) return true;
    return listed(secretExtensions, extension(parts.back()));
}

}  // namespace SecretPaths
