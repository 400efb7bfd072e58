/*
 * Feeds JSON texts to the Pactl parsers and lets Pactl::Client run small shell scripts in place of
 * the real program. The parsers drop a single entry they cannot use but give nullopt when the text
 * as a whole has the wrong shape. The client is judged from outside: by the arguments its script
 * appends to a file, and by whether the script's exit status comes back as true or false.
 */
#include "Platform/Pactl.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Actions/FakeProgram.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PactlTest, NodesReadTheirFieldsAndKnowMonitors) {
    auto nodes = Pactl::parseNodes(
        R"([{"index":2,"state":"RUNNING","name":"in","description":"Mic","driver":"d","channel_map":"front-left,front-right",)"
        R"("mute":true,"monitor_of_sink":"n/a","properties":{"device.bus":"usb","alsa.card":1}},)"
        R"({"index":3,"name":"out.monitor","channel_map":"mono","monitor_of_sink":"out"},)"
        R"({"index":4,"name":"classed","channel_map":"mono","monitor_of_sink":null,"properties":{"device.class":"monitor"}},)"
        R"({"index":5,"name":"by-index","channel_map":"mono","monitor_of_sink":2},)"
        R"({"index":6,"name":"no-index","channel_map":"mono","monitor_of_sink":4294967295},)"
        R"({"index":7,"name":"no-index-text","channel_map":"mono","monitor_of_sink":"4294967295"},)"
        R"({"index":-1,"name":"negative"},{"index":4294967296,"name":"too big"},{"index":5},{"index":"6","name":"text"}])");
    ASSERT_TRUE(nodes);
    // Ten entries go in and six come out. Indexes -1 and 4294967296 do not fit an unsigned 32-bit
    // number, the second entry with index 5 has no name, and "6" is text, not a number.
    ASSERT_EQ(nodes->size(), 6u);
    const Pactl::Node& in = (*nodes)[0];
    EXPECT_EQ(in.index, 2u);
    EXPECT_EQ(in.name, "in");
    EXPECT_EQ(in.description, "Mic");
    EXPECT_EQ(in.state, "RUNNING");
    EXPECT_EQ(in.channels, 2);
    EXPECT_EQ(in.mute, true);
    EXPECT_FALSE(in.monitor);
    EXPECT_EQ(in.property("device.bus"), "usb");
    EXPECT_EQ(in.property("alsa.card"), "");  // not text
    EXPECT_TRUE((*nodes)[1].monitor);
    // A missing "mute" stays unknown; it must not read as false, which would claim the source is
    // live.
    EXPECT_EQ((*nodes)[1].mute, std::nullopt);
    // The owning sink may be given by name or by number, or device.class alone may mark a monitor.
    // The largest 32-bit number stands for no sink, whether written as a number or as text.
    EXPECT_TRUE((*nodes)[2].monitor);
    EXPECT_TRUE((*nodes)[3].monitor);
    EXPECT_FALSE((*nodes)[4].monitor);
    EXPECT_FALSE((*nodes)[5].monitor);

    EXPECT_EQ(Pactl::parseNodes("{}"), std::nullopt);
    EXPECT_EQ(Pactl::parseNodes("Connection failure: Connection refused"), std::nullopt);
}

TEST(PactlTest, StreamsAndDefaults) {
    auto streams = Pactl::parseStreams(
        R"([{"index":1,"source":7,"properties":{"application.id":"a"}},{"index":2,"source":"n/a"},{"source":3}])");
    ASSERT_TRUE(streams);
    ASSERT_EQ(streams->size(), 2u);
    EXPECT_EQ((*streams)[0].source, 7u);
    EXPECT_EQ((*streams)[0].properties.at("application.id"), "a");
    EXPECT_EQ((*streams)[1].source, std::nullopt);

    auto defaults = Pactl::parseDefaults(R"({"default_sink_name":"out","default_source_name":"in","x":1})");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->sink, "out");
    EXPECT_EQ(defaults->source, "in");
    EXPECT_EQ(Pactl::parseDefaults("[]"), std::nullopt);
}

TEST(PactlTest, ChangesPassTheDeviceNameAfterTheEndOfOptions) {
    TestFolder folder;
    const std::string dir = folder.path().string();
    // The script ends each argument with a bar and each call with a newline, so a name with spaces
    // shows up as one argument, and >> keeps the calls in order.
    Pactl::Client client(fakeProgram(folder.path(), "pactl", "printf '%s|' \"$@\" >> '" + dir + "/calls'; echo >> '" + dir + "/calls'"));
    EXPECT_TRUE(client.setDefaultSink("-n evil; rm -rf /"));
    EXPECT_TRUE(client.setDefaultSource("in"));
    EXPECT_TRUE(client.setSourceMute("in", true));
    EXPECT_TRUE(client.setSourceMute("in", false));
    EXPECT_EQ(Files::read(folder / "calls").value_or(""),
              "set-default-sink|--|-n evil; rm -rf /|\nset-default-source|--|in|\n"
              "set-source-mute|--|in|1|\nset-source-mute|--|in|0|\n");

    Pactl::Client refusing(fakeProgram(folder.path(), "refusing", "exit 1"));
    EXPECT_FALSE(refusing.setDefaultSink("out"));
    EXPECT_FALSE(Pactl::Client("").setSourceMute("in", true));
}

}  // namespace
