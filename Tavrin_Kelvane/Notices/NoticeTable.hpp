#pragma once
// The notices with an identifier that this application posted and the notification
// server has not reported closed, in the order they were first posted, each with the id
// the server gave it. The server cannot list what it shows, so this table answers for
// it; it belongs to one server (its identity: the bus and the connection that owns the
// server's name) and means nothing under another. Kept in the caches folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct NoticeTable {
    struct Notice {
        std::string identifier;
        std::uint32_t id = 0;  // the server's id
        bool operator==(const Notice&) const = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("identifier", self.identifier)("id", self.id);
        }
    };

    std::string server;  // the identity of the server the ids belong to
    std::vector<Notice> notices;

    bool operator==(const NoticeTable&) const = default;

    // The server's id of the notice with this identifier.
    std::optional<std::uint32_t> idOf(const std::string& identifier) const;
    // Records the server's id for the identifier; a new identifier goes last.
    void set(const std::string& identifier, std::uint32_t id);
    // Takes out the notice with this identifier, or with this server id; whether there was one.
    bool erase(const std::string& identifier);
    bool eraseID(std::uint32_t id);

    // "notices.json" in the caches folder's product folder.
    static std::filesystem::path defaultFile();
    // The table stored in `file`; empty when it is missing or does not decode.
    static NoticeTable load(const std::filesystem::path& file);
    // Replaces `file` atomically (0600, its folder made 0700); false when that failed.
    bool save(const std::filesystem::path& file) const;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("server", self.server)("notices", self.notices);
    }
};
