#pragma once
// The terminal benchmarks' inputs: 80-column ASCII, SGR-heavy and CJK files made once under
// $TMPDIR (or /tmp) as tavrin-term-bench and kept (TAVRIN_TERM_BENCH_MB sets their size in
// megabytes, 256 when unset), and tmux on a socket of the benchmark's own.

#include "Platform/Bounded.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace termbench {

namespace fs = std::filesystem;

inline constexpr const char* tmuxProgram = "/usr/bin/tmux";

inline fs::path benchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "tavrin-term-bench";
}

inline std::size_t mirrorFileBytes() {
    const char* mb = std::getenv("TAVRIN_TERM_BENCH_MB");
    long n = mb ? std::atol(mb) : 256;
    return static_cast<std::size_t>(n > 0 ? n : 256) << 20;
}

inline std::string asciiLine(unsigned n) {
    std::string line;
    for (unsigned i = 0; i < 80; ++i) line += static_cast<char>('!' + (n * 7 + i) % 94);
    return line + "\r\n";
}

inline std::string sgrLine(unsigned n) {
    std::string line;
    for (unsigned word = 0; word < 16; ++word) {
        unsigned k = n * 16 + word;
        if (k % 2 == 0) line += "\x1b[38;5;" + std::to_string(k % 256) + "m";
        else line += "\x1b[48;2;" + std::to_string(k % 256) + ";" + std::to_string((k * 3) % 256) + ";" + std::to_string((k * 7) % 256) + "m";
        if (k % 5 == 0) line += "\x1b[1;4m";
        line += "word" + std::string(1, static_cast<char>('a' + k % 26));
        if (k % 5 == 0) line += "\x1b[0m";
    }
    return line + "\x1b[0m\r\n";
}

inline std::string cjkLine(unsigned n) {
    std::string line;
    for (unsigned i = 0; i < 36; ++i) {
        char32_t c = 0x4E00 + (n * 36 + i) % 0x5000;
        line += static_cast<char>(0xE0 | (c >> 12));
        line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        line += static_cast<char>(0x80 | (c & 0x3F));
        if (i % 4 == 0) line += "e\xcc\x81";  // a letter with a combining acute accent
        if (i % 9 == 0) line += "a\xcc\x81\xcc\xa3";
    }
    return line + "\r\n";
}

// The file of one kind, made once.
inline fs::path corpus(const std::string& kind) {
    fs::path file = benchFolder() / (kind + "-" + std::to_string(mirrorFileBytes() >> 20) + "mb.txt");
    if (fs::exists(file) && fs::file_size(file) >= mirrorFileBytes()) return file;
    fs::create_directories(benchFolder());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (unsigned n = 0; written < mirrorFileBytes(); ++n) {
        std::string line = kind == "ascii" ? asciiLine(n) : kind == "sgr" ? sgrLine(n) : cjkLine(n);
        out << line;
        written += line.size();
    }
    return file;
}

// This program's environment for a tmux command on the benchmark's server: without TMUX and
// TMUX_PANE, which would point it at the server this program may itself run in, and in a
// UTF-8 locale. TMUX_TMPDIR stays: it names the folder of every socket, the benchmark's
// server included, and a command without it would look for that server elsewhere.
inline std::vector<std::string> tmuxEnvironment() {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        if (name != "TMUX" && name != "TMUX_PANE" && name.substr(0, 3) != "LC_") environment.emplace_back(entry);
    }
    environment.emplace_back("LC_ALL=C.UTF-8");
    return environment;
}

// Runs tmux on the benchmark's socket; its output when asked for.
inline std::string tmux(const std::string& socket, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-L", socket});
    Bounded::Options options;
    options.environment = tmuxEnvironment();
    return Bounded::run(tmuxProgram, arguments, 600, options).output;
}

// A socket name no server of an earlier run still holds while it shuts down.
inline std::string freshSocket(const std::string& purpose) {
    static int count = 0;
    return "tavrin-term-bench-" + purpose + "-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

// A shell command for a tmux pane: cats `file`, then signals `channel` and waits.
inline std::string catsThenSignals(const std::string& socket, const fs::path& file, const std::string& channel) {
    return "sh -c 'stty raw -echo; cat " + file.string() + "; " + tmuxProgram + " -L " + socket + " wait-for -S " +
           channel + "; exec sleep 1000000'";
}

// 10,024 full 80-column lines, made once.
inline fs::path fullScrollback() {
    fs::path file = benchFolder() / "scrollback-10024-lines.txt";
    if (fs::exists(file)) return file;
    fs::create_directories(benchFolder());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (unsigned n = 0; n < 10024; ++n) out << asciiLine(n);
    return file;
}

// VmRSS of a process in KiB; -1 when it cannot be read.
inline long residentKib(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace termbench
