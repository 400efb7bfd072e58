#include "HostHarness.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace termHostFloodTest {
namespace {

using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;

// Numbered lines, many times what the host gathers into one frame, so the terminal's
// reading stops and starts again many times over.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "line %07d %s\n", i, std::string(50 + i % 23, static_cast<char>('a' + i % 26)).c_str());
        text += line;
    }
    return text;
}

// What the terminal makes of `text`: each line feed preceded by a carriage return.
std::string onTheTerminal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A session started with a command begins on a cleared screen: what follows that.
std::string afterClearing(const std::string& output) {
    const std::string clearing = "\x1b[0m\x1b[H\x1b[2J\x1b[3J\x1b[1;1H";
    if (output.rfind(clearing, 0) != 0) {
        ADD_FAILURE() << "no clearing first";
        return output;
    }
    return output.substr(clearing.size());
}

struct Flood {
    const char* name;
    const char* cat;
    const char* tail;  // what the command does once the file is out
    bool endsTheSession;
};

TEST(TermHostFlood, EveryByteArrivesInOrderBeforeTheEndAndTheScreenShowsTheLast) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh");
    const std::string text = numberedLines(60'000);  // about 4 MB
    const std::filesystem::path file = scratch.home() / "flood.txt";
    std::ofstream(file, std::ios::binary) << text;
    const std::string expected = onTheTerminal(text);

    for (const Flood& flood : {Flood{"stays", "cat ", "; printf 'done\\n'; exec sleep 1000", false},
                               Flood{"ends at once", "exec cat ", "", true}}) {
        SCOPED_TRACE(flood.name);
        Client client(scratch.socket());
        ASSERT_TRUE(client.connected());
        const std::string id = client.create(flood.cat + file.string() + flood.tail);
        ASSERT_FALSE(id.empty());
        if (flood.endsTheSession) {
            // What the shell wrote before it ended comes before its end.
            auto exited = client.next("exited", 60);
            ASSERT_TRUE(exited);
            const std::string output = afterClearing(client.output(id));
            ASSERT_EQ(output.size(), expected.size());
            EXPECT_TRUE(output == expected);
            continue;
        }
        ASSERT_TRUE(client.outputHas(id, "done\r\n", 60));
        const std::string output = afterClearing(client.output(id));
        ASSERT_EQ(output.size(), expected.size() + 6);
        EXPECT_TRUE(output == expected + "done\r\n");
        auto request = message("text", id);
        request.rows = 3;
        client.send(request);
        auto reply = client.next("text");
        ASSERT_TRUE(reply && reply->data);
        EXPECT_NE(reply->data->find("line 0059999"), std::string::npos) << *reply->data;
        client.send(message("kill", id));
        ASSERT_TRUE(client.next("exited"));
    }
}

}  // namespace
}  // namespace termHostFloodTest
