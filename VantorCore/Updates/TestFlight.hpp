#pragma once
// The TestFlight side of update checking: the ids of the owner's App Store Connect API
// key (the private key stays in the owner's .p8 file) and a client of the App Store
// Connect API signed with it.

#include "Platform/Clock.hpp"
#include "Platform/HttpRequest.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace TestFlight {

struct Key {
    std::string keyID;
    std::string issuerID;
    friend bool operator==(const Key&, const Key&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("keyID", self.keyID)("issuerID", self.issuerID);
    }

    // ~/.appstoreconnect/private_keys/AuthKey_<keyID>.p8
    std::string path() const;
};

// A key id may name a file: only 1 to 64 ASCII letters and digits.
bool validKeyID(const std::string& keyID);

// "testflight.json" in the data directory.
std::filesystem::path keyFile();
std::optional<Key> loadKey();
// Stores the ids, or with none removes the file; the .p8 is never touched.
void saveKey(const std::optional<Key>& key);

// A JSON web token for the key: ES256, valid 600 seconds from `now`. Throws
// Crypto::CryptoError when the PEM text is not a P-256 private key.
std::string makeToken(const Key& key, const std::string& pem, Date now);

// "itms-beta://" and, with an app id, the beta host's path to it.
std::string link(const std::optional<std::string>& appID);

struct Upload {
    std::optional<std::string> version;
    std::string build;
    std::string processing;  // the API's processing state word
    std::optional<Date> uploaded;
};

// A build testers can install.
struct Build {
    std::string appID;
    std::string version;  // the pre-release (marketing) version
    std::string build;
    friend bool operator==(const Build&, const Build&) = default;
};

class Client {
public:
    // A client signed with the stored key; none when no key is stored, its id is not
    // one a file may carry, or its .p8 is missing or not a P-256 key.
    static std::optional<Client> configured(HttpRequest::Options http = {}, Date now = Clock::now());

    Client(std::string token, HttpRequest::Options http, std::string base);

    // The API's id of the app with this bundle id; none when the API knows none.
    // Throws HttpRequest::HttpError or SelfUpdate::Failure (a status other than 200, an
    // answer that is not a JSON object).
    std::optional<std::string> appID(const std::string& bundleID) const;
    // The newest of the app's ten latest valid, unexpired macOS builds that testers can
    // install (internal or external beta state in testing, ready or approved); none.
    std::optional<Build> latest(const std::string& bundleID) const;
    // The app's newest upload in any processing state; none without one.
    std::optional<Upload> newestUpload(const std::string& bundleID) const;

    const std::string& token() const { return token_; }

private:
    std::string get(const std::string& pathAndQuery) const;
    std::string token_;
    HttpRequest::Options http_;
    std::string base_;
};

// The API's address; tests reach a server of their own through the request options'
// connect-to entries and CA bundle.
inline constexpr const char* apiBase = "https://api.appstoreconnect.apple.com";

// A bundle id for a query: percent-encoded but for the unreserved characters.
std::string queryEncoded(const std::string& text);

}  // namespace TestFlight
