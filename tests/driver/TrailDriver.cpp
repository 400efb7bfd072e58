// Drives the network trail's core from outside, one command per run, so the tests can
// check it in places of their own (a network namespace, a scratch data directory). Not
// installed.
//
//   trail-driver vpn [--system-bus ADDRESS]
//       prints one JSON line: the VPN reading's tunnels and underlay, and fullTunnel.
//   trail-driver asn-table-make TSV OUT
//       writes an owner table from "first<TAB>last<TAB>asn<TAB>country<TAB>name" lines;
//       a line it cannot take: its number on standard error, exit 1.
//   trail-driver book [--asn PATH] [--key-file PATH | --secret-service] [--learning-hours H]
//                     [--selftest-program PATH]
//       runs flow events and collector commands from standard input through the day book
//       (TrailBook.cpp); prints alerts and `tampered` as the collector's message lines.
//   trail-driver delete-all
//       removes the trail's folder.

#include "AsnTableMake.hpp"
#include "TrailBook.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

int usage(const char* message) {
    std::fprintf(stderr,
                 "trail-driver: %s\nusage: trail-driver vpn [--system-bus ADDRESS] | asn-table-make TSV OUT | book [--asn PATH] "
                 "[--key-file PATH | --secret-service] [--learning-hours H] [--selftest-program PATH] | delete-all\n",
                 message);
    return 2;
}

struct VpnAnswer {
    std::vector<VPNTunnel> tunnels;
    std::set<std::string> underlay;
    bool fullTunnel = false;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("tunnels", self.tunnels)("underlay", self.underlay)("fullTunnel", self.fullTunnel);
    }
};

int vpnCommand(const Arguments& arguments) {
    VPNDetect::Sources sources;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--system-bus" && i + 1 < arguments.size()) {
            sources.systemBus = arguments[++i];
        } else {
            return usage(("unknown argument: " + arguments[i]).c_str());
        }
    }
    VPNDetect::Reading reading = VPNDetect::read(sources);
    VpnAnswer answer{reading.tunnels, reading.underlay, VPNDetect::fullTunnel()};
    std::optional<std::string> text = Json::toJson(answer, Json::Form::store);
    if (!text) return 1;
    std::printf("%s\n", text->c_str());
    return 0;
}

struct Command {
    const char* name;
    int (*run)(const Arguments&);
};

const Command commands[] = {
    {"vpn", vpnCommand},
    {"asn-table-make", runAsnTableMake},
    {"book", runTrailBook},
    {"delete-all", runTrailDeleteAll},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("no command");
    Arguments arguments(argv + 2, argv + argc);
    for (const Command& command : commands) {
        if (std::strcmp(command.name, argv[1]) == 0) return command.run(arguments);
    }
    return usage((std::string("unknown command: ") + argv[1]).c_str());
}
