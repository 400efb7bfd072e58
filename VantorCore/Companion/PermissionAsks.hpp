#pragma once
// Permission requests of the coding assistant, handed to its "PermissionRequest" hook:
// one small JSON file per ask in a shared folder, listed while the session's transcript
// has not grown since the ask (and for at most 12 hours). The callers give the date and a
// function that tells a file's size.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PermissionAsk {
    std::string id;          // upper-case UUID; also the file name
    std::string session;     // never empty
    std::string transcript;  // may be empty
    std::int64_t offset = 0; // the transcript's size when the ask was made
    std::string folder;
    std::string tool;        // never empty
    std::string text;        // what the tool is about to do, at most maxText characters
    bool cut = false;        // `text` was shortened
    std::optional<std::string> note;   // the command's description, for Bash only
    std::optional<std::string> agent;
    Date at{};

    friend bool operator==(const PermissionAsk&, const PermissionAsk&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("session", self.session)("transcript", self.transcript)("offset", self.offset)(
            "folder", self.folder)("tool", self.tool)("text", self.text)("cut", self.cut)("note", self.note)(
            "agent", self.agent)("at", self.at);
    }
};

namespace PermissionAsks {

using SizeOf = std::function<std::optional<std::int64_t>(const std::string& path)>;

inline constexpr double maxAge = 43200;
inline constexpr std::size_t maxText = 20000;  // characters
inline constexpr std::size_t maxNote = 300;    // characters
inline constexpr std::size_t maxFiles = 200;
inline constexpr std::int64_t maxFileBytes = 160000;
inline constexpr std::string_view changed = "com.plorva.Lintra.permissionAsk";

// "permission-asks" in the data directory.
std::filesystem::path directory();

// The size of the item at `path`, a symbolic link at its end not followed.
std::optional<std::int64_t> fileSize(const std::string& path);

// The ask in hook input bytes; none unless it is a permission request with a session
// and a tool. Writes nothing.
std::optional<PermissionAsk> parse(std::string_view input, Date now, const SizeOf& size);

// The input's command, path, address or query for the tools known to have one; else the
// input as sorted, indented JSON; else the tool's name.
std::string words(std::string_view tool, const Json::Value& input);

// Parses and stores the ask (0600, in a 0700 folder, replaced whole); none when the input
// is not a permission request or the file could not be written.
std::optional<PermissionAsk> record(std::string_view input, Date now, const std::filesystem::path& folder,
                                    const SizeOf& size);

// Younger than maxAge and its transcript, still there, has not grown.
bool isOpen(const PermissionAsk& ask, Date now, const SizeOf& size);

// The waiting asks among the first maxFiles files by name, oldest first (equal dates by
// id). Files of asks that are over, too large, unreadable or undecodable are deleted.
std::vector<PermissionAsk> pending(Date now, const std::filesystem::path& folder, const SizeOf& size);

}  // namespace PermissionAsks
