#include "Platform/HttpPostAll.hpp"

#include "HttpsTestServer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>

namespace httpPostAllTest {
namespace {

TEST(HttpPostAll, SendsEveryPostAtOnceAndReportsEachAnswerByIndex) {
    constexpr int together = 6;
    std::mutex m;
    std::condition_variable arrived;
    int seen = 0;
    // Nothing is answered until every post is in: posts sent one after another would wait
    // out the deadline and show one at a time.
    HttpsTestServer server([&](const HttpsTestServer::Request& r) {
        std::unique_lock lock(m);
        ++seen;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(30), [&] { return seen >= together; });
        return HttpsTestServer::Reply{std::stoi(r.path.substr(r.path.rfind('/') + 1)), "", 0, false};
    });
    const int statuses[together] = {200, 410, 500, 200, 404, 200};
    std::vector<HttpRequest::Post> posts;
    for (int status : statuses)
        posts.push_back({server.url("/push/" + std::to_string(status)), {"Authorization: Bearer t"}, "{}"});
    // Two that get no answer: nothing listens on the first, the second is plain http elsewhere.
    posts.push_back({"https://127.0.0.1:9/push", {}, "{}"});
    posts.push_back({"http://192.0.2.1/push", {}, "{}"});

    HttpRequest::Options options;
    options.caBundle = server.caFile();
    std::map<std::size_t, std::optional<long>> answers;
    std::mutex am;
    std::condition_variable allIn;
    HttpRequest::postAll(posts, options, [&](std::size_t index, std::optional<long> status) {
        std::lock_guard lock(am);
        answers.emplace(index, status);
        allIn.notify_all();
    });
    std::unique_lock lock(am);
    ASSERT_TRUE(allIn.wait_for(lock, std::chrono::seconds(60), [&] { return answers.size() == posts.size(); }));
    for (int i = 0; i < together; ++i) EXPECT_EQ(answers[i], statuses[i]) << i;
    EXPECT_EQ(answers[together], std::nullopt);
    EXPECT_EQ(answers[together + 1], std::nullopt);
    EXPECT_EQ(server.mostAtOnce(), together);
    for (const HttpsTestServer::Request& r : server.requests())
        EXPECT_NE(r.headers.find("\r\nAuthorization: Bearer t\r\n"), std::string::npos);
}

}  // namespace
}  // namespace httpPostAllTest
