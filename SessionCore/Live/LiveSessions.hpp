#pragma once
// The live Claude Code sessions of this machine, read from the transcripts Claude Code
// writes: one JSON-lines file per session under one folder per project.
//
// Two readers look at one transcript. The incremental reader (readNew) folds the complete
// lines appended since its last call into a record kept by the caller: the session's
// title, last prompt, step plan and tasks. The activity reader (recentEntries, activity)
// looks at the last lines each time and tells whether the agent works, waits for the user
// or has ended its turn. Both only read, never fail and report nothing: a file that cannot
// be read, a line that is not JSON or a key of an unexpected type is passed over.
//
// An instance keeps one record per transcript written in the last 30 minutes and turns
// each into one line of live progress; records of older transcripts are dropped. Several
// threads may scan one instance at once: a record is brought up to date under a lock of
// its own, so every line is applied once. A scan reads its live transcripts side by side,
// on up to three threads.
//
// Only regular files are read, opened without blocking (a pipe named like a transcript
// never holds a reader up), and a record remembers which file it was read from: a
// transcript replaced by another file, even a longer one, is read again from its start.

#include "VantorCore/Assistant/ProjectFolderName.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Live/LiveProgressItem.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LiveSessions {
public:
    // A session's item with the name of the project folder its transcript lies in.
    using Pair = std::pair<std::string, LiveProgressItem>;

    // Over `root`, the folder holding one folder per project (~/.claude/projects); the
    // clock is the system's until `now` is set.
    explicit LiveSessions(std::filesystem::path root);
    LiveSessions(const LiveSessions&) = delete;
    LiveSessions& operator=(const LiveSessions&) = delete;

    // The clock of the scans; set before scanning from several threads.
    std::function<Date()> now;

    // The live sessions: every ".jsonl" file directly inside a folder of the root whose
    // content changed less than 30 minutes ago and that yields an item, in the order the
    // folders list. Records of transcripts not seen are dropped. Empty when the root cannot
    // be listed, and then the records stay.
    std::vector<Pair> scan();
    // The items of scan().
    std::vector<LiveProgressItem> items();
    // The items of scan() merged with the multiplexer's terminals.
    std::vector<LiveProgressItem> items(const std::vector<QuilloTerminal>& terminals);
    // The item of one transcript last changed at `modified`, judged at `now`: nothing when
    // its recent lines are only noise, or it is working but unchanged for 20 minutes, or
    // done and unchanged for more than 15.
    std::optional<LiveProgressItem> parse(const std::filesystem::path& transcript, Date modified, Date now);

    // The sessions' items in order, then the terminals': a blocked Claude terminal marks
    // the one unfinished session of its working folder waiting (with its message) when
    // there is exactly one and no other terminal marked it; every other blocked terminal,
    // and every working one that does not run Claude, is an item of its own.
    static std::vector<LiveProgressItem> merge(const std::vector<Pair>& pairs, const std::vector<QuilloTerminal>& terminals);

    // One step of a plan. The statuses with a meaning are "pending", "in_progress" and
    // "completed"; any other text is kept as it is.
    struct PlanItem {
        std::string text;
        std::string status;
        friend bool operator==(const PlanItem&, const PlanItem&) = default;
    };

    // The steps of a session's plan, in order.
    struct Plan {
        std::vector<PlanItem> items;
        friend bool operator==(const Plan&, const Plan&) = default;

        // The first step in progress, else the first not completed, as its 1-based position
        // and text; nothing when the plan is empty or every step is completed.
        std::optional<std::pair<std::int64_t, std::string>> current() const;
    };

    // A task created by the session's task tools; ids are "1", "2", … in creation order.
    struct Task {
        std::string id;
        std::string text;
        std::string status;
        friend bool operator==(const Task&, const Task&) = default;
    };

    // What the incremental reader knows of one transcript. A fresh record has read nothing.
    struct Parsed {
        std::uint64_t offset = 0;  // the first byte not yet consumed: the start of a line
        std::optional<std::string> title;
        std::optional<std::string> prompt;
        Plan plan;
        std::vector<Task> tasks;
        std::int64_t nextTask = 1;
        // The file the offset belongs to (0 and 0 before the first read).
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const Parsed&, const Parsed&) = default;
    };

    // What the agent of a session does now.
    struct Activity {
        enum class Kind { working, waiting, done };
        Kind kind = Kind::working;
        std::optional<std::string> question;  // what it asked the user, when waiting
        friend bool operator==(const Activity&, const Activity&) = default;
    };

    // One transcript line, a JSON object; read fresh on every call.
    using Entry = nlohmann::json;

    // The incremental reader. Reads the complete lines written to `transcript` since the
    // record's offset, up to the size the file has when the call starts, in pieces of at
    // most chunkBytes, and applies those holding one of the markers the reader looks for.
    // A line still without its newline is left for a later call; a line of more than
    // longestLine bytes is skipped, and no more than that is held while looking for its end. A file that shrank below the offset,
    // or another file in the transcript's place, starts a fresh record. A file that cannot
    // be opened, or is not a regular file, leaves the record as it is.
    static void readNew(const std::filesystem::path& transcript, Parsed& record);
    // Folds one line into the record: a custom title, a last prompt, or the tool uses of an
    // assistant line. Lines marked as a side chain change nothing.
    static void apply(const Entry& entry, Parsed& record);
    // Folds one tool use into the record: the plan tools ("update_plan", "TodoWrite") and
    // the task tools ("TaskCreate", "TaskUpdate"); any other name changes nothing.
    static void applyTool(std::string_view name, const Entry& input, Parsed& record);

    // The assistant and user lines at the end of the transcript, in file order, without
    // side-chain lines: from its last 256 KiB, or its last 2 MiB or 16 MiB when a smaller
    // tail holds none. Empty when the file cannot be read.
    static std::vector<Entry> recentEntries(const std::filesystem::path& transcript);
    // True for a user line that is bookkeeping rather than a conversation: marked as meta,
    // or a slash command and its local output.
    static bool isNoise(const Entry& entry);
    // What the agent does, judged from a non-empty list of recent entries: waiting on an
    // unanswered question or a closing ask, done after an interruption or a finished turn,
    // otherwise working.
    static Activity activity(const std::vector<Entry>& entries);

    // The name of the folder Claude Code keeps a working folder's transcripts in: the
    // folder's path with its links resolved (written out as given when it cannot be
    // resolved), every user-perceived character other than an ASCII letter or digit
    // replaced by "-".
    static std::string projectFolderName(const std::string& folder) { return ::projectFolderName(folder); }

    static constexpr std::size_t chunkBytes = 4U << 20;
    static constexpr std::size_t longestLine = 16U << 20;

    // Transcripts changed longer ago are not looked at.
    static constexpr double liveSeconds = 1800;
    // A working session unchanged this long has gone quiet; a done one is dropped after.
    static constexpr double workingSeconds = 1200;
    static constexpr double doneSeconds = 900;
    // The first user-perceived characters of the last prompt that title a session.
    static constexpr std::size_t promptCharacters = 60;

private:
    std::filesystem::path root_;
    // A transcript's record and the lock it is brought up to date under; held by a scan
    // even after a concurrent one has dropped it from the map.
    struct Kept {
        std::mutex lock;
        Parsed record;
    };

    std::mutex lock_;  // guards the map only
    std::map<std::string, std::shared_ptr<Kept>> parsed_;
};
