/*
 * Signs requests to the App Store Connect API with the owner's stored key and turns the JSON
 * answers into builds and uploads. Client::configured goes from the stored ids through the .p8
 * file and makeToken to a Client, whose token is made once and not renewed, so a client is good
 * for the 600 seconds the token lasts. latest and newestUpload first resolve the bundle id with
 * appID, then ask for builds. Failed requests and unreadable answers throw, while absent fields
 * become none.
 */
#include "VantorCore/Updates/TestFlight.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/Signatures.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace TestFlight {

namespace {

constexpr std::uint64_t largestKeyFile = 64 * 1024;
constexpr std::uint64_t largestAnswer = 8u << 20;

// The URL form of base64 that the parts of a JSON web token need, without padding. The bytes FB FF
// encode as "+/8=" and come out as "-_8".
std::string base64URL(std::string_view bytes) {
    std::string text = Base64::encoded(bytes);
    std::string out;
    for (char c : text) {
        if (c == '=') continue;
        out += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return out;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

const nlohmann::json* member(const nlohmann::json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Walks down one object per key. A missing key, a non-object on the way or an end value that is
// not a string gives none, so a numeric version counts as absent and is not converted.
std::optional<std::string> textAt(const nlohmann::json& j, std::initializer_list<const char*> path) {
    const nlohmann::json* at = &j;
    for (const char* key : path)
        if (!(at = member(*at, key))) return std::nullopt;
    if (!at->is_string()) return std::nullopt;
    return at->get<std::string>();
}

nlohmann::json objectOf(const std::string& body) {
    // With exceptions off, broken text parses to a discarded value, which is not an object either,
    // so the one test below covers bad JSON as well as a top-level array.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object()) throw SelfUpdate::Failure("App Store Connect: the answer does not read");
    return j;
}

// An internet date-time with or without a fraction of a second (the fraction is dropped).
std::optional<Date> uploadDate(std::string text) {
    // The dot is looked for only after the 'T': "2024-05-01T10:20:30.123Z" loses ".123" and
    // reaches the parser as "2024-05-01T10:20:30Z". A dot with no digit behind it gives none.
    const size_t t = text.find('T');
    const size_t dot = t == std::string::npos ? std::string::npos : text.find('.', t);
    if (dot != std::string::npos) {
        size_t end = dot + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == dot + 1) return std::nullopt;
        text.erase(dot, end - dot);
    }
    return IsoDate::parse(text);
}

}  // namespace

// The id becomes part of a file name as it stands, so validKeyID has to pass before the path is
// opened, as in Client::configured; an id holding a slash would lead to another directory.
std::string Key::path() const { return (Paths::home() / ".appstoreconnect/private_keys").string() + "/AuthKey_" + keyID + ".p8"; }

bool validKeyID(const std::string& keyID) {
    return !keyID.empty() && keyID.size() <= 64 && std::all_of(keyID.begin(), keyID.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::filesystem::path keyFile() { return VantorStore::directory() / "testflight.json"; }

std::optional<Key> loadKey() { return VantorStore::readDocument<Key>(keyFile()); }

void saveKey(const std::optional<Key>& key) {
    if (key) writeJSON(*key, keyFile());
    else Files::remove(keyFile());
}

std::string makeToken(const Key& key, const std::string& pem, Date now) {
    Crypto::PrivateKey signer(pem);
    // ES256 is defined for P-256 keys alone, so a key of another kind is turned away before
    // anything is signed.
    if (!signer.isP256()) throw Crypto::CryptoError("the key is not a P-256 key");
    const auto iat = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    // nlohmann's objects keep their keys sorted, as the token wants them.
    const nlohmann::json header = {{"alg", "ES256"}, {"kid", key.keyID}, {"typ", "JWT"}};
    const nlohmann::json claims = {{"aud", "appstoreconnect-v1"}, {"exp", iat + 600}, {"iat", iat}, {"iss", key.issuerID}};
    // The signature covers exactly these characters, so the text is built once, then both signed
    // and sent; changing it after signing would make the token invalid.
    const std::string input = base64URL(header.dump()) + "." + base64URL(claims.dump());
    return input + "." + base64URL(signer.es256(input));
}

std::string link(const std::optional<std::string>& appID) {
    if (!appID) return "itms-beta://";
    return "itms-beta://beta.itunes.apple.com/v1/app/" + *appID;
}

std::string queryEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            // Where char is signed, a byte above 127 is negative and would index outside `digits`
            // without the cast. The UTF-8 bytes C3 A9 become "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

std::optional<Client> Client::configured(HttpRequest::Options http, Date now) {
    std::optional<Key> key = loadKey();
    if (!key || !validKeyID(key->keyID)) return std::nullopt;
    std::optional<std::string> pem = Files::readRegular(key->path(), largestKeyFile);
    if (!pem) return std::nullopt;
    try {
        return Client(makeToken(*key, *pem, now), std::move(http), apiBase);
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;  // not a usable key: callers say so in their own words
    }
}

// The time limits and the body limit replace whatever the caller's options held, while the bearer
// header is added after the caller's own headers. It is made from token_ because the parameter
// `token` has already been moved from.
Client::Client(std::string token, HttpRequest::Options http, std::string base)
    : token_(std::move(token)), http_(std::move(http)), base_(std::move(base)) {
    http_.idleSeconds = 20;
    http_.capSeconds = 60;
    http_.maxBody = largestAnswer;
    http_.headers.push_back("Authorization: Bearer " + token_);
}

// Encodes just the square brackets, which callers write plainly: "filter[app]=1" is sent as
// "filter%5Bapp%5D=1". The rest goes out as given, so a bundle id has to pass through queryEncoded
// first. Callers only ever get the body of a 200 answer.
std::string Client::get(const std::string& pathAndQuery) const {
    std::string path;
    for (char c : pathAndQuery) path += c == '[' ? "%5B" : c == ']' ? "%5D" : std::string(1, c);
    HttpRequest::Response response = HttpRequest::get(base_ + path, http_);
    if (response.status != 200) throw SelfUpdate::Failure("App Store Connect refused the request (HTTP " + std::to_string(response.status) + ")");
    return std::move(response.body);
}

std::optional<std::string> Client::appID(const std::string& bundleID) const {
    const nlohmann::json answer = objectOf(get("/v1/apps?filter[bundleId]=" + queryEncoded(bundleID) + "&fields[apps]=bundleId"));
    const nlohmann::json* data = member(answer, "data");
    if (!data || !data->is_array()) return std::nullopt;
    for (const nlohmann::json& item : *data) {
        // Each item is compared again with the whole bundle id, so one for another app, or one
        // without a bundle id, is passed over. The first match decides, even if it has no id.
        if (textAt(item, {"attributes", "bundleId"}) != bundleID) continue;
        return textAt(item, {"id"});
    }
    return std::nullopt;
}

std::optional<Build> Client::latest(const std::string& bundleID) const {
    std::optional<std::string> app = appID(bundleID);
    if (!app) return std::nullopt;
    // The newest-first sort is what lets the loop below return the first build that fits; in
    // another order that could be an older one.
    const nlohmann::json answer = objectOf(
        get("/v1/builds?filter[app]=" + *app + "&filter[processingState]=VALID&filter[expired]=false"
            "&filter[preReleaseVersion.platform]=MAC_OS&sort=-uploadedDate&limit=10"
            "&include=preReleaseVersion,buildBetaDetail&fields[builds]=version,preReleaseVersion,buildBetaDetail"
            "&fields[preReleaseVersions]=version&fields[buildBetaDetails]=internalBuildState,externalBuildState"));
    // Related records arrive in one mixed list and builds refer to them by type and id. The keys
    // join both, as in "preReleaseVersions/7", because an id is unique only within its type. The
    // pointers reach into `answer`, which has to outlive the map.
    std::map<std::string, const nlohmann::json*> included;
    if (const nlohmann::json* list = member(answer, "included"); list && list->is_array()) {
        for (const nlohmann::json& item : *list) {
            std::optional<std::string> type = textAt(item, {"type"}), id = textAt(item, {"id"});
            if (!type || !id) continue;
            const nlohmann::json* attributes = member(item, "attributes");
            if (attributes && attributes->is_object()) included[*type + "/" + *id] = attributes;
            else included.erase(*type + "/" + *id);
        }
    }
    const auto find = [&](const std::string& key) -> const nlohmann::json* {
        auto it = included.find(key);
        return it == included.end() ? nullptr : it->second;
    };
    const nlohmann::json* data = member(answer, "data");
    if (!data || !data->is_array()) return std::nullopt;
    for (const nlohmann::json& build : *data) {
        std::optional<std::string> number = textAt(build, {"attributes", "version"});
        std::optional<std::string> pre = textAt(build, {"relationships", "preReleaseVersion", "data", "id"});
        const nlohmann::json* preRelease = pre ? find("preReleaseVersions/" + *pre) : nullptr;
        std::optional<std::string> version = preRelease ? textAt(*preRelease, {"version"}) : std::nullopt;
        if (!number || !version) continue;
        std::optional<std::string> beta = textAt(build, {"relationships", "buildBetaDetail", "data", "id"});
        const nlohmann::json* detail = beta ? find("buildBetaDetails/" + *beta) : nullptr;
        bool installable = false;
        for (const char* key : {"internalBuildState", "externalBuildState"}) {
            std::optional<std::string> state = detail ? textAt(*detail, {key}) : std::nullopt;
            // One suitable state of the two is enough: a build in internal testing counts whatever
            // its external state. Without a detail record both states are none and the build is
            // passed over for an older one.
            installable |= state == "IN_BETA_TESTING" || state == "READY_FOR_BETA_TESTING" || state == "BETA_APPROVED";
        }
        if (installable) return Build{*app, *version, *number};
    }
    return std::nullopt;
}

std::optional<Upload> Client::newestUpload(const std::string& bundleID) const {
    std::optional<std::string> app = appID(bundleID);
    if (!app) return std::nullopt;
    // Unlike latest, this sends no filter on processing state, expiry or platform, so a build that
    // is still being processed or has failed is found too.
    const nlohmann::json answer = objectOf(get("/v1/builds?filter[app]=" + *app + "&sort=-uploadedDate&limit=1&include=preReleaseVersion"
                                               "&fields[builds]=version,processingState,uploadedDate,preReleaseVersion"
                                               "&fields[preReleaseVersions]=version"));
    const nlohmann::json* data = member(answer, "data");
    if (!data || !data->is_array() || data->empty()) return std::nullopt;
    const nlohmann::json& first = data->front();
    std::optional<std::string> build = textAt(first, {"attributes", "version"});
    std::optional<std::string> processing = textAt(first, {"attributes", "processingState"});
    if (!build || !processing) return std::nullopt;
    // Build number and processing word are required. Version and date start as none and are filled
    // in only when they can be read, so an upload without a readable version is still returned.
    Upload upload{std::nullopt, *build, *processing, std::nullopt};
    const nlohmann::json* reference = member(first, "relationships");
    reference = reference ? member(*reference, "preReleaseVersion") : nullptr;
    reference = reference ? member(*reference, "data") : nullptr;
    if (reference && reference->is_object()) {
        const std::optional<std::string> wanted = textAt(*reference, {"id"});
        if (const nlohmann::json* included = member(answer, "included"); included && included->is_array()) {
            for (const nlohmann::json& item : *included) {
                if (textAt(item, {"id"}) != wanted || textAt(item, {"type"}) != "preReleaseVersions") continue;
                upload.version = textAt(item, {"attributes", "version"});
                break;
            }
        }
    }
    // A date that does not parse leaves `uploaded` as none, and TestFlightWatches::apply then
    // takes nothing from this upload.
    if (std::optional<std::string> date = textAt(first, {"attributes", "uploadedDate"})) upload.uploaded = uploadDate(*date);
    return upload;
}

}  // namespace TestFlight
