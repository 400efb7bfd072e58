// Reading files whole: only regular files within the limit, never waiting on a pipe;
// replacing a file without destroying what stands in its place; and clearing away what
// writers that were killed mid-write left.

#include "Platform/Files.hpp"

#include "ChildProcess.hpp"
#include "ForeignFiles.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

namespace fs = std::filesystem;

// Runs `body` in a child that SIGALRM ends after five seconds, so a read that blocks
// fails the test instead of holding it up.
int withinSeconds(const std::function<int()>& body) {
    return runInChild([&] {
        ::alarm(5);
        return body();
    });
}

TEST(Files, ReadGivesTheWholeOfARegularFileAndItsOwner) {
    TestFolder folder;
    const std::string bytes = std::string("line\n\0binary\xff", 13) + std::string(200'000, 'x');
    std::ofstream(folder / "doc.json", std::ios::binary) << bytes;
    uid_t owner = 12345;
    EXPECT_EQ(Files::read(folder / "doc.json", &owner), bytes);
    EXPECT_EQ(owner, ::getuid());
    std::ofstream(folder / "empty.json");
    EXPECT_EQ(Files::read(folder / "empty.json"), "");

    errno = 0;
    EXPECT_EQ(Files::read(folder / "missing.json"), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(Files::refused(ENOENT));
}

TEST(Files, ReadRefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
    for (foreign::Kind kind : {foreign::Kind::pipe, foreign::Kind::folder, foreign::Kind::deviceLink}) {
        SCOPED_TRACE(foreign::nameOf(kind));
        TestFolder folder;
        const fs::path file = folder / "queue.json";
        ASSERT_TRUE(foreign::make(kind, file));
        // 0: refused as not a regular file; a read that blocks or fills memory ends otherwise.
        EXPECT_EQ(withinSeconds([&] {
                      errno = 0;
                      const bool absent = !Files::read(file) && errno == EINVAL && !Files::readRegular(file, 1 << 20);
                      return absent ? 0 : 1;
                  }),
                  0);
        EXPECT_TRUE(Files::refused(EINVAL));
        EXPECT_TRUE(foreign::is(kind, file)) << "reading changes nothing";
    }
    // A pipe with a writer that never stops is not read either.
    TestFolder folder;
    const fs::path pipe = folder / "status.json";
    ASSERT_TRUE(foreign::make(foreign::Kind::pipe, pipe));
    ChildGuard writer = startChild([&] {
        std::ofstream out(pipe);
        for (;;) out << "{}" << std::flush;
        return 0;
    });
    EXPECT_EQ(withinSeconds([&] { return Files::read(pipe) ? 1 : 0; }), 0);
    ::kill(writer, SIGKILL);
    waitChild(writer);

    // A socket cannot even be opened; it reads as not a regular file all the same.
    const fs::path socketPath = folder / "config.json";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    errno = 0;
    EXPECT_EQ(Files::read(socketPath), std::nullopt);
    EXPECT_EQ(errno, EINVAL);
    ::close(listener);
}

TEST(Files, ReadRefusesAFileBeyondTheLimitBeforeReadingIt) {
    TestFolder folder;
    const fs::path file = folder / "queue.json";
    ASSERT_TRUE(foreign::make(foreign::Kind::outsize, file));
    ASSERT_GT(foreign::outsizeBytes, Files::largestRead);
    errno = 0;
    EXPECT_EQ(Files::read(file), std::nullopt);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(Files::refused(EFBIG));

    // The limit is inclusive.
    std::ofstream(folder / "ten", std::ios::binary) << "0123456789";
    EXPECT_EQ(Files::readRegular(folder / "ten", 10), "0123456789");
    errno = 0;
    EXPECT_EQ(Files::readRegular(folder / "ten", 9), std::nullopt);
    EXPECT_EQ(errno, EFBIG);
    // A file that reports no size (as those of /proc do) is refused once it gives more.
    errno = 0;
    EXPECT_EQ(Files::readRegular("/proc/self/status", 10), std::nullopt);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(Files::read("/proc/self/status").has_value());
}

TEST(Files, WriteAtomicallySetsAsideWhatStandsInTheWayAndReplacesAFile) {
    for (foreign::Kind kind : foreign::allKinds) {
        SCOPED_TRACE(foreign::nameOf(kind));
        TestFolder folder;
        const fs::path file = folder / "status.json";
        ASSERT_TRUE(foreign::make(kind, file));
        ASSERT_TRUE(Files::writeAtomically(file, "{}"));
        EXPECT_EQ(Files::read(file), "{}");
        const std::vector<fs::path> kept = foreign::keptAt(kind, file);
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_EQ(kept[0].filename().string().rfind("status.json.bad-", 0), 0U) << kept[0];
    }
    // A document that is only damaged is replaced: keeping it is its reader's decision.
    TestFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "status.json", "{broken"));
    ASSERT_TRUE(Files::writeAtomically(folder / "status.json", "{}"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Temporary names as a writer with the given pid would make them.
fs::path temporaryOf(const fs::path& file, pid_t pid) {
    std::string name = Files::temporaryName(file).filename().string();
    const std::string own = "." + std::to_string(::getpid()) + ".";
    return file.parent_path() / name.replace(name.find(own), own.size(), "." + std::to_string(pid) + ".");
}

TEST(Files, OnlyTemporaryFilesOfWritersThatNoLongerRunAreRemoved) {
    TestFolder folder;
    const fs::path file = folder / "outages.json";
    struct Running {
        pid_t pid = startChild([] {
            ::pause();
            return 0;
        });
        ~Running() {
            ::kill(pid, SIGKILL);
            waitChild(pid);
        }
    } running;
    const pid_t gone = reapedPid();
    const fs::path stale = temporaryOf(file, gone), staleToo = temporaryOf(folder / "2026-03-10.json", gone);
    const std::vector<fs::path> kept = {
        temporaryOf(file, ::getpid()),       // this process may be writing it now
        temporaryOf(file, running.pid),    // so may another that runs
        folder / ("outages.json." + std::to_string(gone) + ".tmp"),  // not one of ours
        folder / ("." + std::to_string(gone) + ".0.0123456789abcdef.tmp"),  // no target's name
        file,
    };
    for (const fs::path& path : kept) std::ofstream(path) << "x";
    std::ofstream(stale) << "{\"half";
    std::ofstream(staleToo) << "[";
    const fs::path folderNamedSo = temporaryOf(folder / "days", gone);
    fs::create_directory(folderNamedSo);

    EXPECT_EQ(Files::removeStaleTemporaries(folder.path()), 2u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleToo));
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folderNamedSo));
    EXPECT_EQ(Files::removeStaleTemporaries(folder / "missing"), 0u);
}

}  // namespace
