// The saved window layout: its JSON form both ways, what spoils it, pruning sessions that
// ended and the frame's text form.

#include "Tavrin_Kelvane/Terminals/TerminalLayout.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace TerminalLayoutTest {
namespace {

using Node = TerminalLayout::Node;

Node nested() {
    return Node::split(true, 0.3, Node::pane("A", "P1"), Node::split(false, 0.5, Node::pane("B"), Node::pane("C", "P3")));
}

TEST(TerminalLayout, ALayoutReadsBackAsItWasWritten) {
    TerminalLayout layout;
    layout.windows.push_back({TerminalLayout::frameText({10, 20, 760, 480}), 0, nested()});
    layout.windows.push_back({"{{0, 0}, {100, 50}}", 0, Node::pane("D")});
    std::string text = layout.encoded();
    nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j["windows"][0]["root"]["split"]["ratio"], 0.3);
    EXPECT_EQ(j["windows"][0]["root"]["split"]["first"]["pane"]["profile"], "P1");
    EXPECT_FALSE(j["windows"][0]["root"]["split"]["second"]["split"]["first"]["pane"].contains("profile"));
    EXPECT_EQ(TerminalLayout::decode(text), layout);

    TestFolder folder;
    UserDefaults defaults = *UserDefaults::open("d", folder.path());
    EXPECT_EQ(TerminalLayout::load(defaults), std::nullopt);
    layout.save(defaults);
    EXPECT_EQ(TerminalLayout::load(defaults), layout);
}

TEST(TerminalLayout, AnyFaultAnywhereSpoilsTheWholeLayout) {
    const std::string pane = R"({"pane":{"session":"A"}})";
    auto window = [](const std::string& root) { return R"({"windows":[{"frame":"f","group":0,"root":)" + root + "}]}"; };
    ASSERT_TRUE(TerminalLayout::decode(window(pane)));
    EXPECT_TRUE(TerminalLayout::decode(window(R"({"pane":{"session":"A","profile":null},"other":1})")))
        << "a null profile is absent; other keys are not counted";
    for (const std::string& bad : {
             window(R"({"pane":{"session":"A"},"split":{}})"),
             window(R"({})"),
             window(R"({"pane":{"session":1}})"),
             window(R"({"split":{"vertical":true,"ratio":0.5,"first":)" + pane + "}}"),
             window(R"({"split":{"vertical":"yes","ratio":0.5,"first":)" + pane + R"(,"second":)" + pane + "}}"),
             std::string(R"({"windows":[{"frame":"f","group":0.5,"root":)") + pane + "}]}",
             std::string(R"({"windows":{}})"),
             std::string("not json"),
         }) {
        EXPECT_EQ(TerminalLayout::decode(bad), std::nullopt) << bad;
    }
}

TEST(TerminalLayout, PruningDropsEndedSessionsAndCollapsesTheirSplits) {
    Node tree = nested();
    EXPECT_EQ(tree.pruned({"A", "B", "C"}), tree);
    EXPECT_EQ(tree.pruned({"A", "C"}), Node::split(true, 0.3, Node::pane("A", "P1"), Node::pane("C", "P3")));
    EXPECT_EQ(tree.pruned({"B", "C"}), Node::split(false, 0.5, Node::pane("B"), Node::pane("C", "P3")));
    EXPECT_EQ(tree.pruned({"C"}), Node::pane("C", "P3"));
    EXPECT_EQ(tree.pruned({}), std::nullopt);
}

TEST(TerminalLayout, FramesReadTheirOwnTextFormAndZerosForAnythingElse) {
    TerminalLayout::Frame f{-20, 35, 1024, 600};
    EXPECT_EQ(TerminalLayout::frameText(f), "{{-20, 35}, {1024, 600}}");
    EXPECT_EQ(TerminalLayout::frameFromText(TerminalLayout::frameText(f)), f);
    EXPECT_EQ(TerminalLayout::frameFromText("{{1.6,2}, {3, 4}}"), (TerminalLayout::Frame{2, 2, 3, 4}));
    EXPECT_EQ(TerminalLayout::frameFromText("{{1, 2}, {3}}"), TerminalLayout::Frame{});
    EXPECT_EQ(TerminalLayout::frameFromText(""), TerminalLayout::Frame{});
}

}  // namespace
}  // namespace TerminalLayoutTest
