#pragma once
// A stand-in for xcrun: a shell script in a test folder that logs each call's arguments
// one line each and then does what the test wrote for it.

#include "TestFolder.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class FakeXcrun {
public:
    // `body` runs after the call is logged; "$DIR" is the test folder.
    FakeXcrun(const TestFolder& folder, const std::string& body) : folder_(folder.path()) {
        std::filesystem::create_directories(folder_ / "bin");
        std::ofstream script(path());
        script << "#!/bin/sh\nDIR='" << folder_.string() << "'\necho \"$*\" >> \"$DIR/calls\"\n" << body << "\n";
        script.close();
        ::chmod(path().c_str(), 0755);
    }

    std::string path() const { return (folder_ / "bin" / "xcrun").string(); }

    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(folder_ / "calls");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Probing with this script in `store`, with a time-out short enough that lost answers
    // cost little, and long enough for a script that answers to start and answer on a
    // loaded machine.
    SimHealth::Probing probing(const std::filesystem::path& store, double timeout = 2) const {
        SimHealth::Probing p;
        p.directory = store;
        p.timeout = timeout;
        p.probe = [xcrun = path()](const std::vector<std::string>& arguments, double seconds) {
            return SimHealth::probe(arguments, seconds, xcrun);
        };
        return p;
    }

private:
    std::filesystem::path folder_;
};
