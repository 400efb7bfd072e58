#pragma once
// One session as the host writes it down so that a later host can bring it back: its
// size, title, folder and the command that ran in it, with the helpers that find a
// process's folder and its Claude Code conversation and build the command that resumes it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct SavedSession {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> cwd;
    int cols = 0;
    int rows = 0;
    // The command line that was running, to be started again.
    std::optional<std::string> command;
    // The Claude Code session that belonged to `command`.
    std::optional<std::string> claudeSession;
    // The command the host keeps running in this session (restarted whenever it ends).
    std::optional<std::string> keep;

    friend bool operator==(const SavedSession&, const SavedSession&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("cwd", self.cwd)("cols", self.cols)("rows", self.rows)(
            "command", self.command)("claudeSession", self.claudeSession)("keep", self.keep);
    }

    // The command a restored session starts with: `command` trimmed, and for a Claude
    // Code command with a known conversation, its continue/resume options replaced by
    // "--resume <claudeSession>". None without a command or when it is blank.
    std::optional<std::string> resumeCommand() const;

    // Whether the first word of `command` names the program "claude" (by its last path
    // component, case sensitive).
    static bool isClaude(std::string_view command);

    // The Claude Code conversation of the first of `pids` that has one: the non-empty
    // "sessionId" of `home`/.claude/sessions/<pid>.json. None when no process qualifies.
    static std::optional<std::string> claudeSessionOf(const std::vector<pid_t>& pids,
                                                      const std::filesystem::path& home);

    // The working folder of a process (the link `procRoot`/<pid>/cwd); none when the
    // process is gone, the link cannot be read or its folder was deleted.
    static std::optional<std::string> cwdOf(pid_t pid, const std::filesystem::path& procRoot = "/proc");
};
