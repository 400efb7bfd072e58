#pragma once
// Which screen streams are open now, for other processes to read: "screen-streams.json" in
// the data directory holds the writer's pid and its open streams, oldest first. The file
// speaks only for that process: once it is gone, readers find no streams.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ScreenBeacon {

struct Stream {
    std::string id;
    std::string name;
    Date since{};  // when the stream opened

    friend bool operator==(const Stream&, const Stream&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("since", self.since);
    }
};

// The whole file: dates as seconds since 2001.
struct File {
    std::int32_t pid = 0;
    std::vector<Stream> streams;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("streams", self.streams);
    }
};

// "screen-streams.json" in the data directory.
std::filesystem::path url();

// The open streams of the file's writer, in file order; none when the file is missing or
// malformed, its pid is not positive or names no process. A writer of another user (the
// probe is refused) counts as live.
std::vector<Stream> load(const std::filesystem::path& file);

// This process opened a stream: any listed one of the same id goes, the new one comes
// last. A file of another process is replaced, never carried over. Never fails.
void opened(const std::string& id, const std::string& name, Date now, const std::filesystem::path& file);
// This process closed a stream; the file is rewritten all the same. Never fails.
void closed(const std::string& id, const std::filesystem::path& file);

}  // namespace ScreenBeacon
