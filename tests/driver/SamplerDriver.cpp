// Runs a sampler on this machine for a number of ticks and prints every snapshot, so
// what the sampler sees can be looked at from outside. Not installed.
//
//   sampler-driver [TICKS [SECONDS]]    default: 3 ticks, 3 seconds apart

#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3;
    double seconds = argc > 2 ? std::strtod(argv[2], nullptr) : 3.0;
    if (ticks < 1 || ticks > 100000 || !(seconds >= 0.1 && seconds <= 3600)) {
        std::fprintf(stderr, "usage: sampler-driver [TICKS (1-100000) [SECONDS (0.1-3600)]]\n");
        return 2;
    }
    Sampler sampler(VantorConfig::load(), 0.06);
    for (long i = 0; i < ticks; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        VantorSnapshot snapshot = sampler.sample();
        std::optional<std::string> text = Json::toJson(snapshot, Json::Form::agent, true);
        std::printf("%s\n", text ? text->c_str() : "{}");
        std::fflush(stdout);
    }
    return 0;
}
