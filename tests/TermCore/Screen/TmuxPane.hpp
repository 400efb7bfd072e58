/*
 * Runs bytes through a real tmux so that the engine's screen can be compared with what another
 * terminal makes of them. `capture` writes the bytes to a temporary file, starts a private server
 * whose pane prints it, waits for the pane's signal, reads back rows and fields, then stops the
 * server and removes the file. Callers check `available` first and look at `failure` before using
 * the rest.
 */
#pragma once
// The oracle: a detached tmux pane of a given size that `cat`s the bytes under test, then
// what it captured (every row, scrollback first, with colours) and its cursor and modes.

#include "Platform/Bounded.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct PaneCapture {
    std::vector<std::string> rows;            // capture-pane -p -e -N -S - -E -
    std::map<std::string, long> fields;       // display -p, by format name
    std::string failure;                      // why the pane could not be read
};

class TmuxPane {
public:
    static constexpr const char* program = "/usr/bin/tmux";
    static inline const std::vector<std::string> fieldNames = {
        "cursor_x", "cursor_y", "keypad_cursor_flag", "mouse_standard_flag", "mouse_button_flag",
        "mouse_all_flag", "mouse_sgr_flag", "alternate_on", "history_size"};

    static bool available() { return ::access(program, X_OK) == 0; }

    // Feeds `bytes` to a fresh C×R pane and reads it back.
    static PaneCapture capture(const std::string& bytes, int cols, int rows) {
        // Together with the process id this keeps sockets and files apart for parallel runs.
        static std::atomic<int> counter{0};
        std::string socket = "tavrin-oracle-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        std::filesystem::path file = std::filesystem::temp_directory_path() / (socket + ".bytes");
        {
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        Bounded::Options options;
        std::vector<std::string> environment;
        // Drops variables tied to a surrounding tmux session and the locale settings, which are
        // replaced by UTF-8 below.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string_view(*e).substr(0, 4) != "TMUX" && std::string_view(*e).substr(0, 3) != "LC_")
                environment.emplace_back(*e);
        environment.emplace_back("LC_ALL=C.UTF-8");
        options.environment = environment;
        auto tmux = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"-L", socket});
            return Bounded::run(program, args, 20, options);
        };
        // Raw mode without echo lets the bytes through unaltered. The signal comes only after
        // `cat` has finished, and the sleep keeps the pane alive to be read.
        std::string inner = "sh -c 'stty raw -echo; cat " + file.string() + "; tmux -L " + socket +
                            " wait-for -S done; exec sleep 1000000'";
        PaneCapture result;
        // No user configuration is read, and the history limit is set before the session because
        // it applies to panes created later.
        auto started = tmux({"-f", "/dev/null", "-u", "start-server", ";", "set", "-g", "history-limit", "10000", ";",
                             "set", "-g", "scroll-on-clear", "off", ";", "new-session", "-d", "-x",
                             std::to_string(cols), "-y", std::to_string(rows), inner});
        if (started.status != 0) {
            result.failure = "start: " + started.errors;
        } else if (auto waited = tmux({"wait-for", "done"}); waited.status != 0) {
            result.failure = "wait: " + waited.errors;
        } else {
            auto captured = tmux({"capture-pane", "-p", "-e", "-N", "-S", "-", "-E", "-"});
            std::string format;
            for (const auto& name : fieldNames) format += "#{" + name + "} ";
            auto shown = tmux({"display", "-p", format});
            std::istringstream lines(captured.output);
            for (std::string line; std::getline(lines, line);) result.rows.push_back(line);
            std::istringstream values(shown.output);
            // Values are read back in the order the format named them, so both loops must walk the
            // same list.
            for (const auto& name : fieldNames) values >> result.fields[name];
        }
        // Reached after a failure too, so no server or file is left behind.
        tmux({"kill-server"});
        std::filesystem::remove(file);
        return result;
    }
};
