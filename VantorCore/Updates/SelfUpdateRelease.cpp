// The release record of a feed: reading it, the text its signature covers, checking
// the signature and the newer test.

#include "Platform/Base64.hpp"
#include "Platform/Signatures.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"
#include "VantorCore/Updates/VersionOrder.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace SelfUpdate {

namespace {

// Reads a feed into a Release and decides whether it is genuine and worth offering. check is the
// path through it: fetch the bytes, parse them, test the signature over signedText, then compare
// with the installed version and build. A bad feed or signature throws Failure, while an empty
// result means only that nothing newer is offered. prepare calls signedByMaker and isNewer again,
// so both routes judge a release by the same rules.
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// "https://HOST/..." with exactly `host` (no port, no user); the rest is not judged here.
bool onHost(const std::string& url, const std::string& host) {
    const std::string head = "https://" + host;
    if (host.empty() || url.compare(0, head.size(), head) != 0) return false;
    return url.size() > head.size() && url[head.size()] == '/';
}

}  // namespace

std::optional<Release> parse(std::string_view document, const std::string& updateHost) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the empty result below.
    nlohmann::json j = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    std::optional<std::string> version = text("version"), url = text("url"), sha = text("sha256");
    if (!version || !url || !sha) return std::nullopt;
    if (!onHost(*url, updateHost)) return std::nullopt;
    if (sha->size() != 64 || !std::all_of(sha->begin(), sha->end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    Release release;
    release.version = *version;
    release.url = *url;
    // Lower case is stored because prepare compares the digest as plain text and signedText
    // includes it; a feed that writes "AB" is therefore signed over "ab".
    std::transform(sha->begin(), sha->end(), std::back_inserter(release.sha256),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // The build may be a string or an integer: "412" and 412 both become "412". A missing build,
    // or one of another type such as 4.5, stays "0" without refusing the record.
    release.build = "0";
    if (auto b = j.find("build"); b != j.end()) {
        if (b->is_string()) release.build = b->get<std::string>();
        else if (b->is_number_integer()) release.build = b->dump();
    }
    // A missing signature still parses; signedByMaker is what turns it down.
    release.signature = text("signature");
    // The signed text is made of lines: a field holding a line break or another control
    // character could make two different releases sign alike.
    for (const std::string* field : {&release.version, &release.build, &release.url})
        if (hasControl(*field)) return std::nullopt;
    if (release.signature && hasControl(*release.signature)) return std::nullopt;
    return release;
}

// The layout is fixed, including the newline after the last field: changing the order, the case or
// a separator makes existing signatures fail.
std::string signedText(const Release& release, const std::string& bundleID) {
    return bundleID + "\n" + release.version + "\n" + release.build + "\n" + release.sha256 + "\n";
}

// One matching key is enough, so several can be valid at once. With an empty key list nothing is
// accepted.
bool signedByMaker(const Release& release, const std::string& bundleID, const std::vector<std::string>& keys) {
    if (!release.signature) return false;
    std::optional<std::string> signature = Base64::decoded(*release.signature);
    if (!signature) return false;
    const std::string text = signedText(release, bundleID);
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return Crypto::validEd25519(key, text, *signature); });
}

// Either part being newer is enough: the same version with build 42 over 41 counts. So does a
// higher build with a lower version, which prepare refuses separately.
bool isNewer(const Release& release, const std::string& version, const std::string& build) {
    return AppUpdates::isNewer(release.build, build) || AppUpdates::isNewer(release.version, version);
}

std::optional<Release> check(const Product& product, const std::string& version, const std::string& build,
                             const Fetch& fetch, const Settings& settings) {
    const std::string bytes = fetch(product.feed);
    std::optional<Release> release = parse(bytes, settings.updateHost);
    if (!release) throw Failure("the release feed does not read");
    if (!signedByMaker(*release, product.bundleID, settings.keys)) throw Failure("the signature is not " + product.name + "'s");
    if (!isNewer(*release, version, build)) return std::nullopt;
    return release;
}

}  // namespace SelfUpdate
