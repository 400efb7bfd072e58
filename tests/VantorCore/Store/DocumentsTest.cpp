/*
 * Checks that store documents are replaced whole or not at all, and that the store directory is
 * found and created properly. A small document type with a large body is saved and read back, then
 * saved under conditions that must fail, and then written by child processes while others read or
 * while the writer is killed. Two ways of saving are covered, writeJSON and
 * replaceRenewedDocument, and both create missing folders. The directory tests depend on the
 * environment variable TAVVAN_STORE_DIR, which the last one changes for its whole process.
 */
#include "ChildProcess.hpp"
#include "Platform/Paths.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace documentsTest {

namespace {

namespace fs = std::filesystem;

// The single fields function names each member once for both directions, writing and reading,
// which is why it is a template over the object it is given.
struct Doc {
    std::string label;
    std::vector<double> values;
    std::map<std::string, std::string> table;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("label", self.label)("values", self.values)("table", self.table);
    }
};

// A document large enough that a torn write would show.
Doc bigDoc(const std::string& label) {
    // The sizes, 20000 values and 200 entries, are repeated by the concurrent readers and the
    // killed-writer test, so change them together.
    Doc d;
    d.label = label;
    d.values.assign(20000, 1.25);
    for (int i = 0; i < 200; ++i) d.table["k" + std::to_string(i)] = label + "/" + std::to_string(i);
    return d;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Keeps the setuid, setgid and sticky bits besides the usual nine, so a comparison with 0700
    // also rules those out.
    return st.st_mode & 07777;
}

TEST(StoreDocuments, SaveCreatesTheFolderChainAndReadsBack) {
    TestFolder dir;
    fs::path file = dir / "a/b/c/doc.json";
    writeJSON(bigDoc("one"), file);
    auto back = VantorStore::readDocument<Doc>(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label, "one");
    // The outermost and innermost folders are both checked, since one save creates the whole chain
    // and each level has to be private.
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a/b/c"), 0700u);

    writeJSON(bigDoc("private"), dir / "secret.json", 0600);
    EXPECT_EQ(modeOf(dir / "secret.json"), 0600u);

    // A renewed document makes its folder chain too, first time and every other.
    const fs::path renewed = dir / "d/e/renewed.json";
    // The first round creates the file and the second replaces it, and the folder and file modes
    // are checked after both.
    for (const char* label : {"first", "second"}) {
        VantorStore::replaceRenewedDocument(renewed, *Json::toJson(bigDoc(label), Json::Form::store), 0600);
        auto read = VantorStore::readDocument<Doc>(renewed);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->label, label);
    }
    EXPECT_EQ(modeOf(dir / "d/e"), 0700u);
    EXPECT_EQ(modeOf(renewed), 0600u);
}

TEST(StoreDocuments, UnwritableValuesAndFoldersLeaveTheOldDocumentByteIdentical) {
    TestFolder dir;
    fs::path file = dir / "doc.json";
    writeJSON(bigDoc("old"), file);
    auto before = Files::read(file);
    ASSERT_TRUE(before);

    Doc bad = bigDoc("new");
    // One NaN among 20000 values cannot be expressed in JSON, so encoding fails and the old bytes
    // must remain.
    bad.values[123] = std::nan("");
    writeJSON(bad, file);
    EXPECT_EQ(Files::read(file), before);

    // A folder that cannot be made (a file stands in its place) writes nothing.
    writeJSON(bigDoc("new"), file / "inner.json");
    EXPECT_EQ(Files::read(file), before);
    if (::geteuid() != 0) {  // root writes through missing write permission
        // Without write permission on the folder no new file can be created in it, even though the
        // document itself is still writable. That makes a save through a temporary file fail.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        writeJSON(bigDoc("new"), file);
        // Restored before the assertion and the listing below, so that the folder can be cleaned
        // up afterwards.
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(Files::read(file), before);
    }
    // Nothing but the document is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    // A temporary file left behind by one of the failed saves would raise this count to 2.
    EXPECT_EQ(entries, 1);
}

TEST(StoreDocuments, MissingOrForeignDocumentsReadAsAbsent) {
    TestFolder dir;
    EXPECT_FALSE(VantorStore::readDocument<Doc>(dir / "missing.json"));
    // The label fits but values is a string where a list is expected; one wrong member makes the
    // whole document absent instead of half filled.
    Files::writeAtomically(dir / "foreign.json", R"({"label":"x","values":"no"})");
    EXPECT_FALSE(VantorStore::readDocument<Doc>(dir / "foreign.json"));
}

TEST(StoreDocuments, TemporaryNamesAreUniqueHiddenAndNeverJson) {
    fs::path target = "/x/status.json";
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        fs::path t = Files::temporaryName(target);
        // The temporary file has to share the target's folder, because a rename replaces a file in
        // one step only within a single file system.
        EXPECT_EQ(t.parent_path(), target.parent_path());
        std::string name = t.filename().string();
        EXPECT_EQ(name[0], '.');
        // Code that picks documents by their .json extension passes over a half-written file this
        // way.
        EXPECT_NE(t.extension(), ".json");
        EXPECT_TRUE(seen.insert(name).second);
    }
}

// One writer syncs each document, the other renews it unsynced (as status.json is).
TEST(StoreDocuments, ReadersNeverSeeATornDocumentWhileOthersSave) {
    TestFolder dir;
    fs::path file = dir / "status.json";
    writeJSON(bigDoc("start"), file);

    std::vector<ChildGuard> writers;
    for (int w = 0; w < 2; ++w) {
        writers.push_back(startChild([&, w] {
            for (int i = 0; i < 150; ++i) {
                const Doc doc = bigDoc("w" + std::to_string(w) + "-" + std::to_string(i));
                if (w == 0) writeJSON(doc, file);
                else VantorStore::replaceRenewedDocument(file, *Json::toJson(doc, Json::Form::store));
            }
            return 0;
        }));
    }
    std::vector<ChildGuard> readers;
    for (int r = 0; r < 3; ++r) {
        readers.push_back(startChild([&] {
            for (int i = 0; i < 300; ++i) {
                auto doc = VantorStore::readDocument<Doc>(file);
                // A missing document counts as a failure too, since the file exists before the
                // first writer starts and no replacement may leave a gap. The exit code 3 reaches
                // the parent through waitChild.
                if (!doc || doc->values.size() != 20000 || doc->table.size() != 200) return 3;
            }
            return 0;
        }));
    }
    for (pid_t p : writers) EXPECT_EQ(waitChild(p), 0);
    for (pid_t p : readers) EXPECT_EQ(waitChild(p), 0);
}

TEST(StoreDocuments, AWriterKilledAtAnyMomentLeavesAWholeDocument) {
    TestFolder dir;
    fs::path file = dir / "status.json";
    writeJSON(bigDoc("start"), file);
    // The fixed seed repeats the same 25 delays in every run, though the point a writer has
    // reached by then still varies.
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        ChildGuard writer = startChild([&] {
            // The loop has no end, so the writer is still busy whenever the signal arrives.
            for (int i = 0;; ++i) writeJSON(bigDoc("r" + std::to_string(i)), file);
            return 0;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        ::kill(writer, SIGKILL);
        // A child ended by a signal is reported as 128 plus its number, here 137.
        EXPECT_EQ(waitChild(writer), 128 + SIGKILL);
        // With a delay near zero the writer may not have saved anything yet, and the document of
        // an earlier round is then the right one to find. So only wholeness is checked, not the
        // label.
        auto doc = VantorStore::readDocument<Doc>(file);
        ASSERT_TRUE(doc) << "round " << round;
        EXPECT_EQ(doc->values.size(), 20000u);
    }
}

TEST(StoreDirectory, ResolvesFromTheEnvironmentValueOrTheDataFolder) {
    fs::path data = "/home/u/.local/share";
    EXPECT_EQ(VantorStore::resolveDirectory(nullptr, data), data / "TavrinVantor");
    // An empty variable counts as unset; taken literally it would name no folder.
    EXPECT_EQ(VantorStore::resolveDirectory("", data), data / "TavrinVantor");
    EXPECT_EQ(VantorStore::resolveDirectory("/srv/store", data), fs::path("/srv/store"));
    // The tilde is not expanded, as that is the shell's work. It is treated like any other
    // relative path and placed under the current folder.
    EXPECT_EQ(VantorStore::resolveDirectory("~/x", data), fs::current_path() / "~/x");
    EXPECT_EQ(VantorStore::resolveDirectory("rel/dir", data), fs::current_path() / "rel/dir");
}

TEST(StoreDirectory, TheProcessDirectoryComesFromTheEnvironmentAndIsCreatedPrivate) {
    const char* env = std::getenv("TAVVAN_STORE_DIR");
    // The tests must be started with the variable set; without it this stops before comparing
    // against a null pointer.
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(VantorStore::directory(), fs::path(env));
    // Logging creates the directory if needed, so it has to come before the mode checks.
    VantorStore::log(VantorStore::Action{Clock::now(), "test", "probe", 0, "x", ""});
    EXPECT_EQ(modeOf(VantorStore::directory()), 0700u);
    // Only the owner's read and write bits are required here; the others are masked out and left
    // open.
    EXPECT_EQ(modeOf(VantorStore::actionsFile()) & 0600u, 0600u);
}

// A process that points the variable elsewhere (a benchmark giving itself a store of its
// own after something already asked where the store is) writes there from then on.
TEST(StoreDirectory, FollowsTheVariableAtEachCall) {
    // Remembered before the variable changes, to show below that nothing was written to the old
    // place.
    const fs::path first = VantorStore::directory();
    TestFolder other;
    ::setenv("TAVVAN_STORE_DIR", (other / "store").c_str(), 1);
    EXPECT_EQ(VantorStore::directory(), other / "store");
    VantorStore::log(VantorStore::Action{Clock::now(), "test", "probe", 0, "x", ""});
    EXPECT_TRUE(fs::exists(other / "store/actions.jsonl"));
    // This needs a first store without a log of its own, so nothing may have logged there earlier.
    EXPECT_FALSE(fs::exists(first / "actions.jsonl"));
    ::unsetenv("TAVVAN_STORE_DIR");
    // With the variable gone the default under the data folder applies again, so no earlier answer
    // was kept.
    EXPECT_EQ(VantorStore::directory(), Paths::dataHome() / "TavrinVantor");
}

}  // namespace

}  // namespace documentsTest
