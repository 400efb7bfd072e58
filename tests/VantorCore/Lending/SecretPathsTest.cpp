/*
 * Checks a test that decides from the text of a path alone whether it names a secret such as a
 * key, a credential store or a shell history. One table pairs paths that must be caught with close
 * neighbours that must not, and a second test covers letter case outside ASCII.
 */
#include "VantorCore/Lending/SecretPaths.hpp"

#include <gtest/gtest.h>

namespace secretPathsTest {

namespace {

// No file is created for these paths; the answer must follow from the names alone.
TEST(SecretPaths, TellsSecretsFromTheirPathAlone) {
    struct Case {
        const char* path;
        bool secret;
    };
    // Rules differ in where they look. Names such as ".env" or "id_rsa" match any component, so
    // ".env/inner.txt" is secret, while an extension counts only at the end:
    // "server.pem/readme.md" is not. Sequences need neighbouring components in order, so
    // ".config/x/gh" does not match. Common names are secret only below their tool's folder:
    // "settings.xml" under ".m2", "gradle.properties" under ".gradle". A bare ".pem" counts as
    // having the extension, but "key" without a dot does not.
    const Case cases[] = {
        // Folders, at any depth and in any letter case.
        {"Config/.AWS/credentials", true},
        {"home/.ssh", true},
        {"a/.gnupg/pubring.kbx", true},
        {".docker/config.json", true},
        {"x/.kube/config", true},
        {".codex/auth.json", true},
        {"Library/Keychains/login.db", true},
        // The folder sequence, in its order only.
        {"home/.config/gh/hosts.yml", true},
        {"home/.config/git/config", false},
        {"gh/.config/x", false},
        {".config/x/gh", false},
        // Environment files.
        {".env", true},
        {"app/.env.local", true},
        {"app/.env.production", true},
        {".env/inner.txt", true},
        {".environment", false},
        {"env.txt", false},
        {".envrc", true},
        // File names and key-file prefixes, also as folders.
        {"notes/id_rsa.pub", true},
        {"id_ed25519-cert.pub", true},
        {"id_rsa_backup", true},
        {"ID_ECDSA", true},
        {"keys/id_dsa", true},
        {"a/known_hosts/readme.md", true},
        {"Keychains", true},
        {".netrc", true},
        {"w/.dev.vars", true},
        {".npmrc", true},
        {".pypirc", true},
        {"gcp/credentials.json", true},
        {".git-credentials", true},
        {"authorized_keys", true},
        {"credentials.json.txt", false},
        // Extensions of the last component only.
        {"certs/server.PEM", true},
        {"api.key", true},
        {"a.p8", true},
        {"b.p12", true},
        {"c.pfx", true},
        {"login.keychain", true},
        {"login.keychain-db", true},
        {"app.mobileprovision", true},
        {"release.jks", true},
        {"debug.keystore", true},
        {"src/keymap.json", false},
        {"keys/readme.md", false},
        {"archive.p12.txt", false},
        {"server.pem/readme.md", false},
        {"key", false},
        {".pem", true},
        {"file.", false},
        // The credential stores of developer and cloud tools, and the histories of shells
        // and database clients (passwords typed on command lines), wherever a home's copy lies.
        {"home/.config/git/credentials", true},
        {".cargo/credentials.toml", true},
        {".cargo/credentials", true},
        {".cargo/config.toml", false},
        {".config/gcloud/application_default_credentials.json", true},
        {"home/.config/gcloud", true},
        {"src/gcloud/deploy.sh", false},
        {".azure/msal_token_cache.json", true},
        {".vault-token", true},
        {".pgpass", true},
        {".config/rclone/rclone.conf", true},
        {".terraform.d/credentials.tfrc.json", true},
        {".terraform.d/plugins/x", false},
        {".m2/settings.xml", true},
        {".m2/settings-security.xml", true},
        {"app/src/main/res/settings.xml", false},
        {".gradle/gradle.properties", true},
        {"app/gradle.properties", false},
        {".my.cnf", true},
        {".mylogin.cnf", true},
        {".config/hub", true},
        {".gem/credentials", true},
        {".bash_history", true},
        {".zsh_history", true},
        {".zhistory", true},
        {".histfile", true},
        {".sh_history", true},
        {".local/share/fish/fish_history", true},
        {".psql_history", true},
        {".mysql_history", true},
        {".sqlite_history", true},
        {".rediscli_history", true},
        {".dbshell", true},
        {".mongosh/mongosh_repl_history", true},
        {".python_history", true},
        {".node_repl_history", true},
        {"docs/history.md", false},
        // Nothing at all.
        {"", false},
        {"/", false},
        {"///", false},
        {"src/main.cpp", false},
    };
    for (const Case& c : cases) {
        // The path is the only thing that tells the rows apart when one fails. For "", "/" and
        // "///" the trace is short, but there is no component to match and the answer must be
        // false.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SecretPaths::isSecret(c.path), c.secret);
    }
}

// Lower-casing only A to Z would leave the Kelvin sign as it is, and the folder would no longer
// match ".kube". The second path shows that an absolute path with a plain upper-case folder name
// is caught as well.
TEST(SecretPaths, LetterCaseCountsBeyondAscii) {
    // U+212A KELVIN SIGN lower-cases to "k".
    EXPECT_TRUE(SecretPaths::isSecret("a/.\u212Aube/config"));
    EXPECT_TRUE(SecretPaths::isSecret("/Users/x/.SSH/config"));
}

}  // namespace

}  // namespace secretPathsTest
