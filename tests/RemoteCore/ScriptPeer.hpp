#pragma once
// A peer played by a script of tests/fixtures/remote-peers, run with python3.

#include "ProgramLines.hpp"

#include <string>
#include <vector>

class ScriptPeer : public ProgramLines {
public:
    ScriptPeer(const std::string& script, const std::vector<std::string>& args) : ProgramLines(argv(script, args)) {}

    static std::string folder() { return std::string(TAVRIN_FIXTURES) + "/remote-peers"; }

    // The port from the script's first line, "port N".
    std::uint16_t port() {
        std::optional<std::string> first = line();
        return first && first->rfind("port ", 0) == 0 ? static_cast<std::uint16_t>(std::stoi(first->substr(5))) : 0;
    }

private:
    static std::vector<std::string> argv(const std::string& script, const std::vector<std::string>& args) {
        std::vector<std::string> all{"python3", folder() + "/" + script};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
};
