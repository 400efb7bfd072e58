/*
 * Posts to a loopback server and checks both ends: the status that HttpRequest::post returns and
 * the raw request the server kept. The tests start from relayOptions(), which allows plain http to
 * loopback because the test server speaks nothing else. A 410 or 500 is returned as a status,
 * while an http address that is not allowed throws HttpError.
 */
#include "Platform/HttpRequest.hpp"

#include "Platform/HttpGetTestServer.hpp"

#include <gtest/gtest.h>

namespace httpRequestPostTest {
namespace {

HttpRequest::Options relayOptions() {
    HttpRequest::Options o;
    o.httpToLoopback = true;
    o.idleSeconds = 20;
    o.capSeconds = 20;
    o.headers = {"Authorization: Bearer abc", "Content-Type: application/json"};
    return o;
}

TEST(HttpRequestPost, SendsHeadersAndBodyAndGivesTheStatusWhateverItIs) {
    for (int status : {200, 410, 500}) {
        SCOPED_TRACE(status);
        HttpGetTestServer server(HttpGetTestServer::response(status, "{}"));
        const std::string body = R"({"device":"t","payload":"x/y+z=="})";
        HttpRequest::Response r = HttpRequest::post(server.url("/api/v1/id/push"), body, relayOptions());
        EXPECT_EQ(r.status, status);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].rfind("POST /api/v1/id/push HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(requests[0].find("\r\nAuthorization: Bearer abc\r\n"), std::string::npos);
        EXPECT_NE(requests[0].find("\r\nContent-Type: application/json\r\n"), std::string::npos);
        // Everything after the blank line must equal the body, so its slash, plus and equals signs
        // have to arrive unescaped.
        EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
    }
}

TEST(HttpRequestPost, HttpGoesOnlyToThisMachinesLoopbackAddresses) {
    HttpGetTestServer server(HttpGetTestServer::response(200, "{}"));
    HttpRequest::Options strict = relayOptions();
    strict.httpToLoopback = false;
    EXPECT_THROW(HttpRequest::post(server.url(), "{}", strict), HttpRequest::HttpError);
    // The refusal has to come before anything is sent, not after.
    EXPECT_TRUE(server.requests().empty());

    const struct {
        const char* url;
        bool loopback;
    } cases[] = {{"http://127.0.0.1:8080/x", true},   {"http://[::1]:8080/x", true},   {"HTTP://127.0.0.1/x", true},
                 {"http://127.0.0.1", true},          {"http://127.0.0.10/x", false},  {"http://localhost/x", false},
                 {"http://127.0.0.1.example/", false}, {"https://127.0.0.1/x", false}, {"http://10.0.0.1/x", false}};
    for (const auto& c : cases) EXPECT_EQ(HttpRequest::isLoopbackHttp(c.url), c.loopback) << c.url;
    // Even with httpToLoopback on, plain http to another machine throws.
    EXPECT_THROW(HttpRequest::post("http://10.255.255.1:9/x", "{}", relayOptions()), HttpRequest::HttpError);
}

TEST(HttpRequestPost, ARedirectIsNotFollowed) {
    // Nothing is expected to listen on port 1, so a client that followed the redirect would not
    // come back with the 307 itself.
    HttpGetTestServer server("HTTP/1.1 307 X\r\nLocation: http://127.0.0.1:1/else\r\nContent-Length: 0\r\n"
                             "Connection: close\r\n\r\n");
    EXPECT_EQ(HttpRequest::post(server.url(), "{}", relayOptions()).status, 307);
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace httpRequestPostTest
