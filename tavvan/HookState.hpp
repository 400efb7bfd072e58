#pragma once
// hook-state.json: per assistant session, the load bucket of the hook's last answer,
// when it last warned and when it last reminded the session of a silent job. Read and
// written by any number of hook processes without a lock: each write replaces the whole
// file at once, so a reader sees one writer's file or another's, and the last one wins.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Hook {

class HookState {
public:
    // A day: entries neither warned nor reminded for this long are dropped at a write.
    static constexpr double forgotten = 86400.0;

    // What the hook reads of a session's entry.
    struct Entry {
        std::optional<std::string> level;  // "calm" or "loaded" when it is a text
        double time = 0;                   // last warning, seconds since 1970; 0: never
        double silent = 0;                 // last silent-job reminder; 0: never
    };

    static std::filesystem::path file(const std::filesystem::path& dataDirectory);

    // The state in `file`: empty when it is missing, unreadable, or not an object whose
    // members are all objects.
    static HookState load(const std::filesystem::path& file);

    HookState();
    ~HookState();
    HookState(HookState&&) noexcept;
    HookState& operator=(HookState&&) noexcept;

    Entry entry(const std::string& session) const;

    // Records an answer to `session` at `now`: its bucket, `now` as the warning time when
    // it warned (else the time it had), `now` as the reminder time when it reminded (else
    // whatever it had, kept as it was). Then drops every entry untouched for a day.
    void answered(const std::string& session, std::string_view bucket, bool warned, bool reminded, double now);

    // Replaces `file` with this state; false when it could not be written.
    bool save(const std::filesystem::path& file) const;

    // The state as written: plain JSON, not indented.
    std::string text() const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

}  // namespace Hook
