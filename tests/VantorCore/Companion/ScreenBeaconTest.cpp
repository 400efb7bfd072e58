/*
 * Checks a small JSON file in which a process publishes its open screen streams together with its
 * pid. The opened and closed calls rewrite the list, and load believes it only while the process
 * with that pid is alive. Handwritten files supply broken content and odd pids. Child processes
 * supply a writer that gets killed and a reader without root rights.
 */
#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Companion/ScreenBeacon.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace screenBeaconTest {
namespace {

namespace fs = std::filesystem;

// The file counts seconds from the reference epoch and not from 1970, so at(10) is stored as
// "since":10.
Date at(double sinceReference) { return Clock::fromSecondsSince1970(sinceReference + Clock::referenceEpoch); }

std::vector<std::string> ids(const std::vector<ScreenBeacon::Stream>& streams) {
    std::vector<std::string> out;
    for (const auto& s : streams) out.push_back(s.id);
    return out;
}

// The streams text is pasted in unchecked, which lets the cases below leave out a key or give it
// the wrong type.
std::string fileOf(long pid, const std::string& streams = R"([{"id":"s","name":"iPad","since":5}])") {
    return R"({"pid":)" + std::to_string(pid) + R"(,"streams":)" + streams + "}";
}

TEST(ScreenBeacon, OpenedAndClosedKeepThisProcessesStreamsInOrder) {
    TestFolder folder;
    const fs::path file = folder / "shared/screen-streams.json";
    // Neither the file nor its folder exists yet: loading gives an empty list, and the first
    // opened call creates both.
    EXPECT_TRUE(ScreenBeacon::load(file).empty());

    ScreenBeacon::opened("a", "iPad", at(10), file);
    ASSERT_TRUE(fs::exists(file));
    const std::string first = *Files::read(file);
    EXPECT_NE(first.find(R"("pid":)" + std::to_string(::getpid())), std::string::npos) << first;
    EXPECT_NE(first.find(R"("since":10)"), std::string::npos) << first;

    ScreenBeacon::opened("b", "iPhone", at(11), file);
    ScreenBeacon::opened("c", "Mac", at(12), file);
    // Opening a known id again replaces its entry and moves it to the end, so a, b, c becomes b,
    // c, a.
    ScreenBeacon::opened("a", "iPad again", at(13), file);
    const std::vector<ScreenBeacon::Stream> streams = ScreenBeacon::load(file);
    EXPECT_EQ(ids(streams), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(streams.back(), (ScreenBeacon::Stream{"a", "iPad again", at(13)}));

    ScreenBeacon::closed("b", file);
    // An unknown id leaves the list as it is.
    ScreenBeacon::closed("none", file);
    EXPECT_EQ(ids(ScreenBeacon::load(file)), (std::vector<std::string>{"c", "a"}));
    ScreenBeacon::closed("c", file);
    ScreenBeacon::closed("a", file);
    EXPECT_TRUE(ScreenBeacon::load(file).empty());
    // Closing the last stream keeps the file and writes an empty list into it.
    EXPECT_NE(Files::read(file)->find(R"("streams":[])"), std::string::npos);

    // Another process's streams are never carried over.
    ASSERT_TRUE(Files::writeAtomically(file, fileOf(1)));
    ScreenBeacon::opened("n", "new", at(20), file);
    EXPECT_EQ(ids(ScreenBeacon::load(file)), (std::vector<std::string>{"n"}));
}

TEST(ScreenBeacon, ReadingTrustsOnlyALiveWriterAndAWholeFile) {
    TestFolder folder;
    const fs::path file = folder / "screen-streams.json";
    struct Case {
        std::string text;
        std::size_t streams;
    };
    // Held as a long so that adding 2^32 does not overflow. Cut down to 32 bits, that sum would be
    // this live process's pid again, and its stream would wrongly count.
    const long me = ::getpid();
    // Zero and negative pids are refused because kill() takes them for process groups, so a probe
    // could succeed without naming one process. One stream with a missing or mistyped since voids
    // the whole file.
    const std::vector<Case> cases{
        {fileOf(me), 1},
        {fileOf(0), 0},
        {fileOf(-4), 0},
        {fileOf(reapedPid()), 0},
        {fileOf(4294967296L + me), 0},  // a pid beyond 32 bits
        {"{", 0},
        {R"({"pid":)" + std::to_string(me) + "}", 0},
        {fileOf(me, R"([{"id":"s","name":"iPad"}])"), 0},
        {fileOf(me, R"([{"id":"s","name":"iPad","since":"2026-01-01T00:00:00Z"}])"), 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Files::writeAtomically(file, c.text));
        EXPECT_EQ(ScreenBeacon::load(file).size(), c.streams) << c.text;
        // Reading must not delete a file it does not believe.
        EXPECT_TRUE(fs::exists(file));
    }
    // Zero is a real time, not a missing one: it stands for the epoch itself, 978307200 seconds
    // after 1970.
    ASSERT_TRUE(Files::writeAtomically(file, fileOf(me, R"([{"id":"s","name":"iPad","since":0}])")));
    const std::vector<ScreenBeacon::Stream> read = ScreenBeacon::load(file);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].since, Clock::fromSecondsSince1970(978307200));
}

TEST(ScreenBeacon, AKilledWritersStreamsAreGoneAndAnotherUsersLiveWriterKeepsThem) {
    TestFolder folder;
    const fs::path file = folder / "screen-streams.json";
    // The child sends a byte through this pipe after opened returns, so the parent does not load
    // before the file is written.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildGuard writer = startChild([&] {
        ScreenBeacon::opened("w", "iPad", at(1), file);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // The writer is another process here; being alive is enough, it need not be the reader.
    EXPECT_EQ(ids(ScreenBeacon::load(file)), (std::vector<std::string>{"w"}));
    ::kill(writer, SIGKILL);
    // 128 + 9 = 137 for SIGKILL. The wait must come before the next load, since a killed child
    // keeps its pid until it is waited for and would still look alive.
    EXPECT_EQ(waitChild(writer), 128 + SIGKILL);
    EXPECT_TRUE(ScreenBeacon::load(file).empty());
    EXPECT_TRUE(fs::exists(file));

    // Process 1 is someone else's for an ordinary user; as root the reader becomes one.
    ASSERT_TRUE(Files::writeAtomically(file, fileOf(1), 0644));
    // Others get search permission on the folder, and the file is 0644, so the reader can open it
    // after giving up root.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Run in a child because a process that gives up root cannot take it back, and later tests
    // share this one.
    EXPECT_EQ(runInChild([&] {
                  // The group changes first; after setuid the process would no longer have the
                  // right to do it. Status 2 means the switch failed.
                  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
                  // EPERM says that process 1 exists but may not be signalled, which has to count
                  // as alive. Status 3 means that this condition could not be set up.
                  if (::kill(1, 0) == 0 || errno != EPERM) return 3;
                  return ScreenBeacon::load(file).size() == 1 ? 0 : 1;
              }),
              0);
}

}  // namespace
}  // namespace screenBeaconTest
