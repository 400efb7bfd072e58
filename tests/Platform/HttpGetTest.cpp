/*
 * Runs HttpGet::fetch against a throwaway loopback server and pins down what counts as an answer.
 * A 500 is a result just like a 200, while a refused connection, another scheme, no time or too
 * large a body gives an empty one. The raw requests kept by the server show what was really sent.
 */
#include "Platform/HttpGet.hpp"

#include "Platform/HttpGetTestServer.hpp"

#include <gtest/gtest.h>

TEST(HttpGet, ReturnsStatusAndBodyAndSendsTheUserAgent) {
    HttpGetTestServer server(HttpGetTestServer::response(200, R"({"ip":"203.0.113.9"})"));
    auto r = HttpGet::fetch(server.url("/?format=json"), "TavrinVantor", 5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"ip":"203.0.113.9"})");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /?format=json HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: TavrinVantor\r\n"), std::string::npos);
}

TEST(HttpGet, OtherStatusesAreAnswersToo) {
    HttpGetTestServer server(HttpGetTestServer::response(500, "oops"));
    auto r = HttpGet::fetch(server.url(), "x", 5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
}

TEST(HttpGet, TransportFailuresGiveNothing) {
    int port = 0;
    {
        HttpGetTestServer closed(HttpGetTestServer::response(200, ""));
        port = std::stoi(closed.url().substr(17));
    }
    EXPECT_FALSE(HttpGet::fetch("http://127.0.0.1:" + std::to_string(port) + "/", "x", 5));  // refused
    EXPECT_FALSE(HttpGet::fetch("file:///etc/hostname", "x", 5));                             // not http
    EXPECT_FALSE(HttpGet::fetch("http://127.0.0.1:1/", "x", 0));                              // no time at all
}

TEST(HttpGet, TimeOutAndOversizedBody) {
    HttpGetTestServer slow(HttpGetTestServer::response(200, "{}"));
    // The answer comes after 2 s, well past the 0.3 s limit.
    slow.delay(2000);
    EXPECT_FALSE(HttpGet::fetch(slow.url(), "x", 0.3));

    HttpGetTestServer big(HttpGetTestServer::response(200, std::string(5000, 'a')));
    EXPECT_FALSE(HttpGet::fetch(big.url(), "x", 5, 1000));
}
