/*
 * Runs the TestFlight branch of the update check against a local HTTPS server that plays App Store
 * Connect. The fixture turns an installed version and build into a Candidate, and the check looks
 * up the app by bundle id, then its builds, and returns an Outcome. Tests steer the answers by
 * changing the fixture's status and builds between calls.
 */
#include "HttpsTestServer.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <gtest/gtest.h>

namespace testFlightBranchTest {
namespace {

// App Store Connect on a server of the test's own: app 123 with its builds, newest first.
class TestFlightBranch : public ::testing::Test {
protected:
    // Keeps the real API address and redirects only the connection, so host name and certificate
    // are still checked, against the test server's own CA.
    TestFlight::Client client() const {
        HttpRequest::Options http;
        http.caBundle = server.caFile();
        http.connectTo = {server.connectTo("api.appstoreconnect.apple.com")};
        return TestFlight::Client("token", http, TestFlight::apiBase);
    }
    AppUpdates::Outcome outcomeFor(const char* version, const char* build) const {
        Uninstall::App app;
        app.name = "My App";
        app.path = "/opt/my-app";
        app.bundleID = "com.x";
        app.version = version;
        return AppUpdates::testFlightOutcome(AppUpdates::Candidate{app, build, AppUpdates::Source::testFlight, std::nullopt},
                                             client());
    }

    // Builds refer to their version and beta state by id, and "included" holds those records.
    // Build 51 leads to p1, version 1.4, and to b1, whose external state is approved although its
    // internal one is still processing. That makes 1.4 (51) the newest build to offer.
    std::string builds = R"({"data":[)"
                         // Newest: neither beta state is one testers can install.
                         R"({"attributes":{"version":"70"},"relationships":{"preReleaseVersion":{"data":{"id":"p2"}},)"
                         R"("buildBetaDetail":{"data":{"id":"b2"}}}},)"
                         // No pre-release version in "included": skipped.
                         R"({"attributes":{"version":"60"},"relationships":{"preReleaseVersion":{"data":{"id":"p9"}},)"
                         R"("buildBetaDetail":{"data":{"id":"b1"}}}},)"
                         R"({"attributes":{"version":"51"},"relationships":{"preReleaseVersion":{"data":{"id":"p1"}},)"
                         R"("buildBetaDetail":{"data":{"id":"b1"}}}}],)"
                         R"("included":[{"type":"preReleaseVersions","id":"p1","attributes":{"version":"1.4"}},)"
                         R"({"type":"preReleaseVersions","id":"p2","attributes":{"version":"1.5"}},)"
                         R"({"type":"buildBetaDetails","id":"b1","attributes":{"internalBuildState":"PROCESSING",)"
                         R"("externalBuildState":"BETA_APPROVED"}},)"
                         R"({"type":"buildBetaDetails","id":"b2","attributes":{"internalBuildState":"EXPIRED"}}]})";
    std::atomic<int> status{200};
    // Declared after builds and status because its handler reads both: members are built in order
    // and destroyed in reverse, so the server goes first.
    HttpsTestServer server{[this](const HttpsTestServer::Request& r) {
        if (status != 200) return HttpsTestServer::Reply{status, "{}"};
        // Paths are matched with their encoded filters, so a query that lacks the bundle id, the
        // app id or the VALID state gets a 404 and shows up as a failed check.
        if (r.path.starts_with("/v1/apps?filter%5BbundleId%5D=com.x&"))
            return HttpsTestServer::Reply{200, R"({"data":[{"id":"123","attributes":{"bundleId":"com.x"}}]})"};
        if (r.path.starts_with("/v1/builds?filter%5Bapp%5D=123&filter%5BprocessingState%5D=VALID")) return HttpsTestServer::Reply{200, builds};
        return HttpsTestServer::Reply{404, "{}"};
    }, {"api.appstoreconnect.apple.com"}};
};

TEST_F(TestFlightBranch, ComparesTheNewestInstallableBuildWithTheInstalledOne) {
    const AppUpdates::Outcome newer = outcomeFor("1.4", "50");
    // Must hold before the update is dereferenced below.
    ASSERT_EQ(newer.kind, AppUpdates::Outcome::Kind::update);
    EXPECT_EQ(*newer.update, (AppUpdates::Update{"My App", "/opt/my-app", "1.4 (50)", "1.4 (51)", AppUpdates::Source::testFlight,
                                                 "itms-beta://beta.itunes.apple.com/v1/app/123", std::nullopt}));
    EXPECT_EQ(outcomeFor("1.4", "51").kind, AppUpdates::Outcome::Kind::none);
    // The version decides before the build: 1.5 (1) is ahead of 1.4 (51), while 1.3 (90) in the
    // next line is behind it despite the higher build.
    EXPECT_EQ(outcomeFor("1.5", "1").kind, AppUpdates::Outcome::Kind::none);
    EXPECT_EQ(outcomeFor("1.3", "90").kind, AppUpdates::Outcome::Kind::update);
}

TEST_F(TestFlightBranch, AFailedRequestIsNoAnswerAndNoBuildIsUnchecked) {
    // A refused request must come out as failed, apart from the case below where the server
    // answers but has no build to compare.
    status = 401;
    EXPECT_EQ(outcomeFor("1.4", "50").kind, AppUpdates::Outcome::Kind::failed);
    status = 200;
    builds = R"({"data":[]})";
    const AppUpdates::Outcome none = outcomeFor("1.4", "50");
    EXPECT_EQ(none.kind, AppUpdates::Outcome::Kind::unchecked);
    // The outcome carries the app's name even when it holds no update.
    EXPECT_EQ(none.name, "My App");
}

}  // namespace
}  // namespace testFlightBranchTest
