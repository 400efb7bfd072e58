#pragma once
// The file access the remote assistant gets: reading, listing, searching and describing
// files, and writing, editing, making folders and moving, all inside the allowed folders
// (RemotePaths). Every path is checked, then opened beneath its allowed folder's
// descriptor without following links; whatever changes on the disk between the check and
// the access is refused, never followed. Nothing is ever deleted, and nothing existing is
// overwritten by a move. Answers are texts for the assistant; worded failures throw
// Failure, path refusals RemotePaths::Refusal, the system's own errors Failure with the
// system's text.

#include "TermCore/Connector/RemotePaths.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RemoteFiles {
public:
    struct Failure : ClaudeRemote::ConnectorError {
        using ClaudeRemote::ConnectorError::ConnectorError;
    };

    struct Content {
        enum class Kind { text, image } kind = Kind::text;
        std::string text;   // the text, or the image's bytes
        std::string mime;   // for an image
        bool operator==(const Content&) const = default;
    };

    struct Edit {
        std::string old;
        std::string replacement;
        std::int64_t expected = 1;
    };

    static constexpr std::uint64_t imageLimit = 700'000;
    static constexpr std::uint64_t textLimit = 50ull * 1024 * 1024;
    static constexpr std::size_t answerLimit = 100'000;
    static constexpr std::size_t listLimit = 500;
    static constexpr std::size_t entryLimit = 100'000;
    static constexpr std::uint64_t searchFileLimit = 2 * 1024 * 1024;
    static constexpr std::chrono::seconds walkTime{15};

    explicit RemoteFiles(RemotePaths paths) : paths_(std::move(paths)) {}

    Content read(const std::string& path, std::int64_t offset, std::int64_t limit, bool numbered) const;
    std::string list(const std::string& path, int depth, bool hidden) const;
    std::string search(const std::string& path, const std::optional<std::string>& name,
                       const std::optional<std::string>& content, bool regex, bool caseSensitive, int limit) const;
    std::string info(const std::string& path) const;

    std::string write(const std::string& path, const std::string& content, bool append) const;
    std::string edit(const std::string& path, const std::vector<Edit>& edits, bool dryRun) const;
    std::string createFolder(const std::string& path) const;
    std::string move(const std::string& from, const std::string& to) const;

    // The lines around the best match of `old`'s first line in `text`, numbered; "" when none.
    static std::string closestLines(const std::string& old, const std::string& text);

    const RemotePaths& paths() const { return paths_; }

    // How long a walk may take; tests shorten it.
    std::chrono::steady_clock::duration walkLimit = walkTime;
    // Run between a change's look at the disk and the change: edit's read and its writing,
    // move's look at the target and the move. Tests change the disk there.
    std::function<void()> beforeChange;

private:
    RemotePaths paths_;
};
