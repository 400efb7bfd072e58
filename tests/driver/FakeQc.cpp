// fake-qc: a stand-in for the terminal multiplexer's client, for tests. Put (or link) it
// where the client is looked for, named qc; it reads what to do from files in the folder
// it was started from (its argv[0]'s folder), keyed by its first argument SUB:
//
//   qc-SUB.out      written to standard output
//   qc-SUB.err      written to standard error
//   qc-SUB.status   the exit status (0 without the file)
//   qc-SUB.delay    seconds to wait before answering
//   qc-SUB.flood    that many more bytes written to standard output
//   qc-ignore-term  while it exists, SIGTERM is ignored
//
// Every run appends to qc.log: "argv [a][b]...", "cwd DIR", "pid PID" and
// "QC_TERMINAL_ID set" or "QC_TERMINAL_ID unset".

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
    const std::string sub = argc > 1 ? argv[1] : "";
    const auto file = [&](const std::string& suffix) { return folder / ("qc-" + sub + suffix); };
    if (std::filesystem::exists(folder / "qc-ignore-term")) std::signal(SIGTERM, SIG_IGN);

    {
        std::ofstream log(folder / "qc.log", std::ios::app);
        log << "argv ";
        for (int i = 1; i < argc; ++i) log << "[" << argv[i] << "]";
        log << "\ncwd " << std::filesystem::current_path().string() << "\npid " << ::getpid() << "\nQC_TERMINAL_ID "
            << (std::getenv("QC_TERMINAL_ID") != nullptr ? "set" : "unset") << "\n";
    }
    if (std::filesystem::exists(file(".delay")))
        std::this_thread::sleep_for(std::chrono::duration<double>(std::strtod(contentOf(file(".delay")).c_str(), nullptr)));
    std::cout << contentOf(file(".out")) << std::flush;
    std::cerr << contentOf(file(".err")) << std::flush;
    if (std::filesystem::exists(file(".flood"))) {
        unsigned long long left = std::strtoull(contentOf(file(".flood")).c_str(), nullptr, 10);
        const std::string chunk(1 << 16, 'y');
        while (left > 0 && std::cout) {
            const auto n = std::min<unsigned long long>(left, chunk.size());
            std::cout.write(chunk.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        std::cout << std::flush;
    }
    return std::filesystem::exists(file(".status")) ? std::atoi(contentOf(file(".status")).c_str()) : 0;
}
