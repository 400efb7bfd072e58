#pragma once
// A home folder as Claude Code leaves it, for the tests of the assistant link: the
// settings file as this program writes it, spelled out byte for byte, and a stand-in
// `claude` program that logs its arguments and keeps "mcpServers" in ~/.claude.json the
// way the real one does.

#include "TestFolder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace claudeHome {

namespace fs = std::filesystem;

// One group of ours in the settings file, at the indent it has there.
inline std::string group(const std::string& command, int timeout, const std::string& matcher) {
    std::string text = "      {\n"
                       "        \"hooks\": [\n"
                       "          {\n"
                       "            \"command\": \"" + command + "\",\n"
                       "            \"timeout\": " + std::to_string(timeout) + ",\n"
                       "            \"type\": \"command\"\n"
                       "          }\n"
                       "        ]";
    if (!matcher.empty()) text += ",\n        \"matcher\": \"" + matcher + "\"";
    return text + "\n      }";
}

// The settings file holding only our four groups; `command` as it stands in JSON.
inline std::string settingsWithOurHooks(const std::string& command) {
    return "{\n"
           "  \"hooks\": {\n"
           "    \"PreToolUse\": [\n" +
           group(command, 5, "Bash|Task|Agent") + ",\n" + group(command, 90, "mcp__Claude_Code_iOS_Simulator__.*") +
           "\n    ],\n"
           "    \"SessionStart\": [\n" +
           group(command, 5, "") +
           "\n    ],\n"
           "    \"UserPromptSubmit\": [\n" +
           group(command, 5, "") +
           "\n    ]\n"
           "  }\n"
           "}\n";
}

inline std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write(const fs::path& file, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, mode);
}

inline unsigned modeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A stand-in `claude` in `folder`: each run appends its arguments as "[a][b]..." and a line
// feed to `folder`/claude.log; "mcp add" records the server's command in $HOME/.claude.json,
// "mcp remove" empties mcpServers. `addScript` replaces what "mcp add" does (a hang, say).
inline fs::path fakeClaude(const fs::path& folder, const std::string& addScript = {}) {
    const std::string add = !addScript.empty() ? addScript
                                               : "printf '{\"mcpServers\":{\"tavrin-vantor\":{\"args\":[\"mcp\"],"
                                                 "\"command\":\"%s\",\"type\":\"stdio\"}}}' \"$9\" > \"$HOME/.claude.json\"";
    const fs::path program = folder / "claude";
    write(program,
          "#!/bin/sh\n"
          "printf '[%s]' \"$@\" >> \"$(dirname \"$0\")/claude.log\"\n"
          "echo >> \"$(dirname \"$0\")/claude.log\"\n"
          "case \"$1 $2\" in\n"
          "  'mcp add') " + add + " ;;\n"
          "  'mcp remove') printf '{\"mcpServers\":{}}' > \"$HOME/.claude.json\" ;;\n"
          "esac\n",
          fs::perms(0755));
    return program;
}

// The stand-in's log: one line of bracketed arguments per run.
inline std::string claudeLog(const fs::path& folder) { return readAll(folder / "claude.log"); }

inline std::string removalLogged() { return "[mcp][remove][tavrin-vantor][--scope][user]\n"; }

inline std::string addingLogged(const std::string& link) {
    return "[mcp][add][--transport][stdio][--scope][user][tavrin-vantor][--][" + link + "][mcp]\n";
}

// A home of the test's own, which HOME names (so the stand-in keeps its ~/.claude.json
// there), a folder for the stand-in tools and a tool to link.
struct Home {
    TestFolder folder;
    fs::path home = folder / "home";
    fs::path tools = folder / "tools";
    fs::path tool = folder / "app/tavvan";

    Home() {
        fs::create_directories(home);
        fs::create_directories(tools);
        write(tool, "#!/bin/sh\n", fs::perms(0755));
        ::setenv("HOME", home.c_str(), 1);
    }
    std::string link() const { return (home / ".local/bin/tavvan").string(); }
    fs::path settings() const { return home / ".claude/settings.json"; }
};

}  // namespace claudeHome
