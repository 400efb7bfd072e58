#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quilloTerminalTest {

namespace {

QuilloTerminal terminal(const std::string& address, std::optional<std::int32_t> pid) {
    QuilloTerminal t;
    t.address = address;
    t.agent = "claude";
    t.pid = pid;
    return t;
}

TEST(QuilloTerminal, OwnerWalksTheParentChain) {
    const std::vector<QuilloTerminal> terminals = {
        terminal("t-none", std::nullopt),
        terminal("t-100", 100),
        terminal("t-200", 200),
        terminal("t-200-second", 200),
        terminal("t-1", 1),
    };
    // child → parent; a pid missing here has no parent.
    const std::map<std::int32_t, std::int32_t> parents = {
        {300, 301}, {301, 100}, {100, 1},   // a chain up to a terminal
        {400, 401}, {401, 1},               // a chain that reaches pid 1
        {500, 501}, {501, 500},             // a loop
        {600, 601},                         // 601 has no parent
        {700, 700},                         // its own parent
        {800, 0},                           // parent 0
        {900, 200},                         // a pid two terminals name
    };
    const auto parentOf = [&](std::int32_t pid) -> std::optional<std::int32_t> {
        auto found = parents.find(pid);
        if (found == parents.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        std::int32_t pid;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {100, "t-100"},       // the terminal's own pid
        {300, "t-100"},       // two steps up
        {400, std::nullopt},  // pid 1 is never a terminal's, even when one names it
        {1, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {500, std::nullopt},
        {600, std::nullopt},
        {700, std::nullopt},
        {800, std::nullopt},
        {900, "t-200"},       // the first terminal with that pid
        {12345, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = QuilloTerminal::enclosing(c.pid, terminals, parentOf);
        ASSERT_EQ(found.has_value(), c.address.has_value()) << c.pid;
        if (found) {
            EXPECT_EQ(found->address, *c.address) << c.pid;
        }
    }
}

}  // namespace

}  // namespace quilloTerminalTest
