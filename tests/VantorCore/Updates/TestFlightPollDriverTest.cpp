/*
 * Runs the updates-driver program as a child process and checks one poll of a TestFlight watch
 * from end to end. The fixture lays out a home folder with a fresh signing key and a store with
 * settings and one waiting watch, and a local HTTPS server answers the API calls. Tests then
 * compare the printed line, the requests the server recorded and the watch file left in the store.
 * State passes from one poll to the next only through those files, as each poll is a new process.
 */
#include "HttpsTestServer.hpp"
#include "Platform/Base64.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/IsoDate.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testFlightPollDriverTest {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// JWT parts use the URL alphabet without padding, so both are put back before decoding: "-_8"
// becomes "+/8" and then "+/8=". Text that can't be decoded gives an empty string.
std::string fromBase64URL(std::string text) {
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4) text += '=';
    return Base64::decoded(text).value_or("");
}

// Whether `token` is an ES256 token signed by the key in `pemFile`.
bool signedBy(const std::string& token, const std::string& pemFile) {
    // A token is header.claims.signature, and the signature covers everything before the last dot,
    // the first dot included.
    const size_t last = token.rfind('.');
    const std::string input = token.substr(0, last), raw = fromBase64URL(token.substr(last + 1));
    // ES256 signatures are the two numbers r and s, 32 bytes each, put one after the other.
    if (raw.size() != 64) return false;
    FILE* f = std::fopen(pemFile.c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    // OpenSSL verifies ECDSA signatures in DER form, so the raw halves are rebuilt into a
    // signature object and encoded again. ECDSA_SIG_set0 takes over both numbers, so they are
    // freed along with sig.
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr),
                   BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr));
    // Starting from null makes i2d_ECDSA_SIG allocate the buffer, which is why it is released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig, &der);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Compared with 1 because the verify call can also return a negative value on error, which
    // would count as true.
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, der, static_cast<size_t>(derLength), reinterpret_cast<const unsigned char*>(input.data()),
                                     input.size()) == 1;
    EVP_MD_CTX_free(ctx);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    EVP_PKEY_free(key);
    return ok;
}

class TestFlightPoll : public ::testing::Test {
protected:
    TestFlightPoll() {
        fs::create_directories(dir / "home/.appstoreconnect/private_keys");
        fs::create_directories(dir / "store");
        keyFile = (dir / "home/.appstoreconnect/private_keys/AuthKey_ABC123.p8").string();
        EXPECT_EQ(std::system(("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + keyFile + " 2>/dev/null").c_str()), 0);
        std::ofstream(dir / "store/testflight.json") << R"({"issuerID":"ISS-1","keyID":"ABC123"})";
        // The watch began ten seconds ago and runs for another hour, so it is still open when the
        // driver polls and the server's upload, dated at the time of the request, falls inside it.
        const Date now = Clock::now();
        std::ofstream(dir / "store/testflight-watch.json")
            << R"([{"bundleID":"com.x","name":"My App","since":")" << IsoDate::format(now - std::chrono::seconds(10))
            << R"(","state":"waiting","until":")" << IsoDate::format(now + std::chrono::hours(1)) << R"("}])";
    }

    // Finds the driver next to the running test binary. HOME and the store variable point it at
    // the fixture's folders, and only its standard output is returned.
    std::string poll() {
        const std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "updates-driver").string();
        const std::string command = "HOME=" + (dir / "home").string() + " TAVVAN_STORE_DIR=" + (dir / "store").string() + " " +
                                    driver + " --ca " + server.caFile() + " --connect-to " +
                                    server.connectTo("api.appstoreconnect.apple.com") + " poll";
        std::string out;
        FILE* p = ::popen(command.c_str(), "r");
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
        return out;
    }

    TestFolder dir;
    std::string keyFile;
    std::atomic<int> status{200};
    HttpsTestServer server{[this](const HttpsTestServer::Request& r) {
        if (status != 200) return HttpsTestServer::Reply{status, "{}"};
        if (r.path == "/v1/apps?filter%5BbundleId%5D=com.x&fields%5Bapps%5D=bundleId")
            return HttpsTestServer::Reply{200, R"({"data":[{"id":"123","attributes":{"bundleId":"com.x"}}]})"};
        // The upload date is rewritten with a fraction and an offset: the "Z" at index 19 gives
        // way to ".250+00:00", so the driver has to read that form as well. The version 1.4 is
        // reached through the id p1 in "included".
        if (r.path.starts_with("/v1/builds?filter%5Bapp%5D=123&sort=-uploadedDate&limit=1"))
            return HttpsTestServer::Reply{
                200, R"({"data":[{"attributes":{"version":"51","processingState":"VALID","uploadedDate":")" +
                         IsoDate::format(Clock::now()).replace(19, 1, ".250+00:00") +
                         R"("},"relationships":{"preReleaseVersion":{"data":{"id":"p1","type":"preReleaseVersions"}}}}],)"
                         R"("included":[{"id":"p1","type":"preReleaseVersions","attributes":{"version":"1.4"}}]})"};
        return HttpsTestServer::Reply{404, "{}"};
    }, {"api.appstoreconnect.apple.com"}};
};

TEST_F(TestFlightPoll, FoldsInAProcessedUploadWithASignedToken) {
    EXPECT_EQ(poll(), "My App  ready  1.4 (51)\n");
    const auto requests = server.requests();
    // One request looks up the app and one its newest build.
    ASSERT_EQ(requests.size(), 2u);
    const std::string& head = requests[0].headers;
    const size_t at = head.find("Authorization: Bearer ");
    ASSERT_NE(at, std::string::npos);
    // 22 is the length of "Authorization: Bearer ", and the token runs up to the end of that
    // header line.
    const std::string token = head.substr(at + 22, head.find("\r\n", at) - at - 22);
    EXPECT_TRUE(signedBy(token, keyFile));
    const auto header = nlohmann::json::parse(fromBase64URL(token.substr(0, token.find('.'))));
    EXPECT_EQ(header, nlohmann::json({{"alg", "ES256"}, {"kid", "ABC123"}, {"typ", "JWT"}}));
    // Takes the part between the first and last dot. For "hh.cc.ss" the dots are at 2 and 5, so 5
    // - 2 - 1 = 2 characters starting at 3.
    const auto claims = nlohmann::json::parse(fromBase64URL(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1)));
    // The token is valid for 600 seconds, ten minutes from its issue.
    EXPECT_EQ(claims["exp"].get<std::int64_t>(), claims["iat"].get<std::int64_t>() + 600);
    EXPECT_EQ(claims["iss"], "ISS-1");
    EXPECT_EQ(claims["aud"], "appstoreconnect-v1");
    // Ended: nothing is due, so the next poll asks nothing.
    EXPECT_EQ(poll(), "My App  ready  1.4 (51)\n");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(TestFlightPoll, LeavesTheWatchAsItWasWhenRefused) {
    status = 401;
    const std::string before = readAll(dir / "store/testflight-watch.json");
    EXPECT_EQ(poll(), "My App  waiting\n");
    // The file must be the same byte for byte, so a refusal doesn't even record that a check took
    // place.
    EXPECT_EQ(readAll(dir / "store/testflight-watch.json"), before);
}

}  // namespace
}  // namespace testFlightPollDriverTest
