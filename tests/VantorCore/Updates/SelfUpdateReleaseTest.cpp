/*
 * Exercises the self-update path from feed to installed copy. Feed JSON is parsed into a Release,
 * its signature is checked against a set of public keys, and its version and build are compared
 * with given installed ones. One test runs the shell recipe found in the updates notes, so the
 * notes and the check must agree on the exact signed text. The second half builds small install
 * trees of folders, links and desktop entries and looks up the product in them.
 */
#include "SigningKey.hpp"
#include "TestFolder.hpp"
#include "Platform/Bounded.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace selfUpdateReleaseTest {
namespace {

const std::string sha(64, 'a');
const std::string host = "updates.test";

TEST(SelfUpdateRelease, ReadsTheFeedsFieldsAndRefusesEveryBrokenRule) {
    // This feed bends the rules that are meant to be loose: a numeric build becomes the text "42",
    // an uppercase hash is lowered, and the unknown key "extra" is ignored.
    auto release = SelfUpdate::parse(R"({"version":"1.2","build":42,"url":"https://updates.test/r.tar.gz","sha256":")" +
                                         std::string(64, 'A') + R"(","extra":1})",
                                     host);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->build, "42");
    EXPECT_EQ(release->sha256, std::string(64, 'a'));
    EXPECT_FALSE(release->signature);
    // A feed without a build reads as build "0", so the field is optional while version is not.
    EXPECT_EQ(SelfUpdate::parse(R"({"version":"1","url":"https://updates.test/r","sha256":")" + sha + R"("})", host)->build, "0");

    // Each entry differs from the accepted feed above by one fault, so a refusal points at one
    // rule. The hashes have 63 digits, 65 digits, and 64 characters with a "g" among them. The
    // addresses fail on scheme, host, port, and a host that merely starts with the expected one.
    const std::string broken[] = {
        R"({"version":"1","url":"https://updates.test/r","sha256":")" + sha.substr(1) + R"("})",
        R"({"version":"1","url":"https://updates.test/r","sha256":")" + sha + R"(a"})",
        R"({"version":"1","url":"https://updates.test/r","sha256":")" + sha.substr(1) + R"(g"})",
        R"({"version":"1","url":"http://updates.test/r","sha256":")" + sha + R"("})",
        R"({"version":"1","url":"https://other.test/r","sha256":")" + sha + R"("})",
        R"({"version":"1","url":"https://updates.test:8443/r","sha256":")" + sha + R"("})",
        R"({"version":"1","url":"https://updates.test.evil/r","sha256":")" + sha + R"("})",
        R"({"url":"https://updates.test/r","sha256":")" + sha + R"("})",
        // A line break in a signed field would let two releases sign alike.
        R"({"version":"1\n2","url":"https://updates.test/r","sha256":")" + sha + R"("})",
        R"({"version":"1","build":"5\u0000","url":"https://updates.test/r","sha256":")" + sha + R"("})",
        "[1]",
        "not json",
    };
    for (const std::string& text : broken) EXPECT_FALSE(SelfUpdate::parse(text, host)) << text;
    // The same feed parsed with the right host a few lines up, so the empty host alone causes the
    // refusal.
    EXPECT_FALSE(SelfUpdate::parse(R"({"version":"1","url":"https://updates.test/r","sha256":")" + sha + R"("})", ""));
}

TEST(SelfUpdateRelease, AcceptsASignatureOfAnyBuiltInKeyOverTheReleaseFields) {
    SigningKey first, second, stranger;
    const std::vector<std::string> keys = SelfUpdate::keysFromHex(first.publicHex() + "," + second.publicHex());
    ASSERT_EQ(keys.size(), 2u);
    // Goes through feed text and parse instead of filling a Release by hand, so the signature also
    // has to survive the trip through JSON.
    auto signedBy = [&](const SigningKey& key, const std::string& version) {
        return SelfUpdate::parse(key.feed(version, "7", "https://updates.test/r", sha), host);
    };
    EXPECT_TRUE(SelfUpdate::signedByMaker(*signedBy(first, "1.0"), SelfUpdate::bundleID, keys));
    EXPECT_TRUE(SelfUpdate::signedByMaker(*signedBy(second, "1.0"), SelfUpdate::bundleID, keys));
    EXPECT_FALSE(SelfUpdate::signedByMaker(*signedBy(stranger, "1.0"), SelfUpdate::bundleID, keys));
    // Another product's signature, or a field changed after signing.
    EXPECT_FALSE(SelfUpdate::signedByMaker(*signedBy(first, "1.0"), "com.example.other", keys));
    // The signature stays that of version 1.0 while the field says 9.0, which shows that the
    // version is part of the signed text.
    SelfUpdate::Release edited = *signedBy(first, "1.0");
    edited.version = "9.0";
    EXPECT_FALSE(SelfUpdate::signedByMaker(edited, SelfUpdate::bundleID, keys));
    edited = *signedBy(first, "1.0");
    edited.signature.reset();
    EXPECT_FALSE(SelfUpdate::signedByMaker(edited, SelfUpdate::bundleID, keys));
}

// The updates notes' code span that starts with `start`, without its backticks.
std::string notesRecipe(const std::string& start) {
    // A notes file that can't be opened leaves the text empty, so the search below fails and the
    // caller gets an empty string.
    std::ifstream in(TAVRIN_SIGNING_NOTES);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = text.find("`" + start);
    if (at == std::string::npos) return {};
    // Skips the opening backtick and stops before the closing one. With "x `ab c` y", at is 2 and
    // the closing tick is at 7, so 7 - 2 - 1 = 4 characters are taken: "ab c".
    return text.substr(at + 1, text.find('`', at + 1) - at - 1);
}

// The maker's recipe, run as the updates notes give it with a key of the test's own, signs a
// release that the check accepts.
TEST(SelfUpdateRelease, TheNotesSigningRecipeSignsWhatTheCheckAccepts) {
    std::string sign = notesRecipe("printf '%s\\n%s\\n%s\\n%s\\n' com.plorva.TavrinVantor");
    const std::string publicKey = notesRecipe("openssl pkey -in key.pem");
    // Must stop the test here: with the placeholder absent, find would hand npos to replace below,
    // which throws.
    ASSERT_NE(sign.find("VERSION BUILD SHA256"), std::string::npos) << sign;
    ASSERT_FALSE(publicKey.empty());
    // 20 is the length of "VERSION BUILD SHA256". The values put in its place must match the
    // Release built further down, because the signature covers them.
    sign.replace(sign.find("VERSION BUILD SHA256"), 20, "2.0 20 " + sha);
    TestFolder dir;
    Bounded::Options options;
    options.workingFolder = dir.path().string();
    // The recipes name key.pem without a path, so the key is made in the working folder first.
    // pipefail makes a failing openssl inside a pipe fail the whole script. The signature goes to
    // a file, which leaves standard output to the public key.
    const Bounded::Result ran = Bounded::run(
        "/bin/bash", {"-c", "set -eo pipefail; openssl genpkey -algorithm ed25519 -out key.pem; (" + sign + ") > signature; " + publicKey},
        60, options);
    ASSERT_EQ(ran.status, 0) << ran.errors;
    std::ifstream in(dir / "signature");
    const std::string signature((std::istreambuf_iterator<char>(in)), {});
    // An Ed25519 signature has 64 bytes, which is 88 characters in padded base64. A trailing line
    // break would make it 89.
    EXPECT_EQ(signature.size(), 88u) << signature;
    std::string hex = ran.output;
    while (!hex.empty() && hex.back() == '\n') hex.pop_back();
    const SelfUpdate::Release release{"2.0", "20", "https://updates.test/r", sha, signature};
    EXPECT_TRUE(SelfUpdate::signedByMaker(release, SelfUpdate::bundleID, SelfUpdate::keysFromHex(hex))) << hex;
}

TEST(SelfUpdateRelease, IsNewerByBuildFirstThenByVersion) {
    const auto release = [](const char* version, const char* build) { return SelfUpdate::Release{version, build, "", "", {}}; };
    EXPECT_TRUE(SelfUpdate::isNewer(release("1.0", "101"), "1.0", "100"));
    // A lower build doesn't settle it: 99 is below 100, but version 1.1 is above 1.0. In the next
    // case the higher build 101 wins although the version drops to 0.9.
    EXPECT_TRUE(SelfUpdate::isNewer(release("1.1", "99"), "1.0", "100"));
    EXPECT_TRUE(SelfUpdate::isNewer(release("0.9", "101"), "1.0", "100"));
    EXPECT_FALSE(SelfUpdate::isNewer(release("1.0", "100"), "1.0", "100"));
}

TEST(SelfUpdateRelease, UpdateFolderNamesOnlyPlainIdentifiers) {
    SelfUpdate::Product product{"Other", "com.example.other-app", "https://x/", std::nullopt, "other"};
    EXPECT_TRUE(SelfUpdate::cacheFolder(product)->ends_with("/TavrinVantor/update-com.example.other-app"));
    // The product's own id gets the plain folder name without a suffix.
    product.bundleID = SelfUpdate::bundleID;
    EXPECT_TRUE(SelfUpdate::cacheFolder(product)->ends_with("/TavrinVantor/update"));
    // The id becomes part of a folder name, so separators, spaces, an empty id and a lone dot give
    // no folder at all. "a..b" is refused even without a slash, while single dots and hyphens
    // passed above.
    for (const char* id : {"../x", "a/b", "a..b", "", ".", "a b"}) {
        product.bundleID = id;
        EXPECT_FALSE(SelfUpdate::cacheFolder(product)) << id;
    }
}

}  // namespace
}  // namespace selfUpdateReleaseTest

namespace selfUpdateInstalledTest {
namespace {

namespace fs = std::filesystem;

// ROOT/tavrin-kelvane -> tavrin-kelvane-VERSION with a desktop entry of `keys`.
void install(const fs::path& root, const std::string& version, const std::string& keys) {
    const fs::path folder = root / ("tavrin-kelvane-" + version);
    fs::create_directories(folder / "share/applications");
    // The temporary stream closes at the end of the statement, so the entry is on disk before
    // anything looks for it. Lines in `keys` bring their own line breaks.
    std::ofstream(folder / "share/applications/tavrin-kelvane.desktop") << "[Desktop Entry]\nType=Application\nName=X\n" << keys;
    // The link target is the bare folder name, so it resolves relative to root.
    fs::create_directory_symlink(folder.filename(), root / "tavrin-kelvane");
}

TEST(SelfUpdateInstalled, FindsTheFirstLinkedCopyOfTheProductAndWhatItAnswers) {
    TestFolder dir;
    const SelfUpdate::Product product = *SelfUpdate::Product::vantor(SelfUpdate::Settings{"updates.test", "", {}});
    install(dir / "a", "1.0", "X-CFBundleIdentifier=com.example.other\n");
    install(dir / "b", "2.0", "X-CFBundleIdentifier=com.plorva.TavrinVantor\nX-CFBundleVersion=20\nX-TavrinModuleRequests=+2\n");
    install(dir / "c", "3.0", "X-CFBundleIdentifier=com.plorva.TavrinVantor\nX-CFBundleShortVersionString=3.0\n");
    // A folder, not a link, is no installed copy.
    fs::create_directories(dir / "d/tavrin-kelvane");
    // The order matters: "d" has no link and "a" belongs to another product, so both are passed
    // over. "b" and "c" both match, and the earlier one wins although "c" has the higher version.
    const std::vector<std::string> roots = {(dir / "d").string(), (dir / "a").string(), (dir / "b").string(), (dir / "c").string()};
    // The path is that of the link, not of the versioned folder. The entry in "b" has no short
    // version string, so its version reads as "0".
    EXPECT_EQ(SelfUpdate::installed(product, roots), (SelfUpdate::Installed{(dir / "b/tavrin-kelvane").string(), "0", "20"}));
    EXPECT_TRUE(SelfUpdate::answersModules(roots));
    const auto third = SelfUpdate::kelvane((dir / "c/tavrin-kelvane").string());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->version, "3.0");
    EXPECT_FALSE(third->answersModules);
    EXPECT_FALSE(SelfUpdate::kelvane((dir / "a/tavrin-kelvane").string()));
    // Without "b" in the roots nothing answers, since the entry in "c" has no
    // X-TavrinModuleRequests line.
    EXPECT_FALSE(SelfUpdate::answersModules({(dir / "c").string()}));
}

}  // namespace
}  // namespace selfUpdateInstalledTest
