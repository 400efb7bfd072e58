#pragma once
// Whether a path names a secret (environment files, credentials, private keys,
// certificates and key stores, the configuration folders and credential files of cloud,
// database and developer tools, the histories of shells and database clients), judged from
// the text of the path alone. Such paths never leave this machine.

#include <string>

namespace SecretPaths {

// True when `path` (relative or absolute, "/" between components) names a secret, or
// lies in a folder that does. Letter case does not count. The file system is never
// asked. Stateless; safe from any thread.
bool isSecret(const std::string& path);

}  // namespace SecretPaths
