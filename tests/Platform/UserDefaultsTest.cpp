/*
 * Checks a store of typed values that keeps one JSON document per domain. Tests write through one
 * instance or process and read through another, so that the values have to travel through the
 * file. Others plant raw text or foreign files at the document's path and check what reads as
 * absent, what a write keeps and what it sets aside. Concurrent processes and threads must not
 * lose each other's keys.
 */
#include "Platform/UserDefaults.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ChildProcess.hpp"
#include "ForeignFiles.hpp"

namespace fs = std::filesystem;

namespace {

// Runs `body` in a child process that ends 0 when it returns.
void inChild(const std::function<void()>& body) {
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(runInChild([&] {
                  body();
                  return 0;
              }),
              0);
}

// Holds every byte value once, zero and bytes that are not valid UTF-8 included, so it could not
// pass through JSON as plain text.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Gives each test a folder of its own. Every call of open() makes a new instance over the same
// prefs.json, which is how a test gets a second writer or a fresh reader.
class UserDefaultsTest : public ::testing::Test {
protected:
    UserDefaults open() const { return *UserDefaults::open("prefs", folder.path()); }
    // Puts raw text at the document's path without going through UserDefaults, so the text may be
    // damaged on purpose.
    void writeDocument(const std::string& text) const {
        ASSERT_TRUE(Files::createDirectories(folder.path()));
        ASSERT_TRUE(Files::writeAtomically(folder / "prefs.json", text));
    }
    // Finds the files by the start of their name, since the end varies. The order is that of the
    // directory and not defined, so callers count or sort.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with("prefs.json.bad-")) found.push_back(entry.path());
        }
        return found;
    }

    TestFolder folder;
};

TEST_F(UserDefaultsTest, ValuesWrittenByAnotherProcessKeepTheirKind) {
    const std::string text = "caf\xc3\xa9 \"quoted\"\n\ttab";
    // Writing in a child leaves the parent's memory without these values; the reads below can only
    // be answered from the file.
    inChild([&] {
        UserDefaults d = open();
        d.set("whole", std::int64_t{-42});
        d.set("big", std::numeric_limits<std::int64_t>::max());
        d.set("real", 0.1);
        d.set("flag", false);
        d.set("text", text);
        d.set("empty", std::string());
        d.set("literal", "plain");  // a C string is text, not a flag
        d.set("int", 5);            // an int is a whole number
        // Every byte value, and lengths that end the encoding with each padding.
        d.set("data", DefaultsData{allBytes()});
        d.set("data1", DefaultsData{"a"});
        d.set("data2", DefaultsData{"ab"});
        d.set("data0", DefaultsData{});
    });
    UserDefaults d = open();
    EXPECT_EQ(d.integer("whole"), -42);
    EXPECT_EQ(d.integer("big"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(d.real("real"), 0.1);
    EXPECT_EQ(d.flag("flag"), false);
    EXPECT_EQ(d.text("text"), text);
    EXPECT_EQ(d.text("empty"), "");
    EXPECT_EQ(d.text("literal"), "plain");
    EXPECT_EQ(d.integer("int"), 5);
    EXPECT_EQ(d.data("data"), DefaultsData{allBytes()});
    EXPECT_EQ(d.data("data1"), DefaultsData{"a"});
    EXPECT_EQ(d.data("data2"), DefaultsData{"ab"});
    EXPECT_EQ(d.data("data0"), DefaultsData{});
    EXPECT_EQ(d.object("flag"), DefaultsValue{false});
    // A missing key is an empty optional, unlike the stored empty text and empty data above, which
    // come back as values.
    EXPECT_EQ(d.object("missing"), std::nullopt);

    struct stat st {};
    ASSERT_EQ(::stat(d.file().c_str(), &st), 0);
    // The values are private to the user: nobody else may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, CreatesMissingFolderPrivate) {
    fs::path nested = folder / "config/TavrinVantor";
    auto d = UserDefaults::open("prefs", nested);
    ASSERT_TRUE(d);
    d->set("k", true);
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The lock is a file of its own beside the document and is still there after the write.
    EXPECT_TRUE(Files::exists(nested / "prefs.json.lock"));
}

// Each stored kind answers to its own reader and to no other. A whole 7 does not read as a real,
// and the text "10" does not read as a number.
TEST_F(UserDefaultsTest, TypedReadsAreStrict) {
    UserDefaults d = open();
    d.set("whole", std::int64_t{7});
    d.set("real", 10.5);
    d.set("flag", true);
    d.set("text", std::string("10"));
    d.set("data", DefaultsData{"10"});

    enum Kind { Whole, Real, Flag, Text, Data };
    const std::pair<const char*, Kind> stored[] = {
        {"whole", Whole}, {"real", Real}, {"flag", Flag}, {"text", Text}, {"data", Data}};
    for (auto [key, kind] : stored) {
        SCOPED_TRACE(key);
        EXPECT_EQ(d.integer(key).has_value(), kind == Whole);
        EXPECT_EQ(d.real(key).has_value(), kind == Real);
        EXPECT_EQ(d.flag(key).has_value(), kind == Flag);
        EXPECT_EQ(d.text(key).has_value(), kind == Text);
        EXPECT_EQ(d.data(key).has_value(), kind == Data);
    }
}

TEST_F(UserDefaultsTest, OtherJsonReadsAsAbsentAndSurvivesWrites) {
    writeDocument(R"({
        "array": [1, 2], "null": null, "object": {"a": 1},
        "dataNotText": {"data": 1}, "dataExtraField": {"data": "AA==", "x": 1},
        "dataBadBase64": {"data": "A!=="}, "dataBadLength": {"data": "AAA"},
        "tooBig": 18446744073709551615, "bigFloat": 1e300, "zero": -0,
        "data": {"data": "AA=="}
    })");
    UserDefaults d = open();
    // None of these fits a kind. An object counts as data only with a valid "data" text and no
    // other field, "AAA" is not a multiple of four characters long, and tooBig is 2^64 - 1, beyond
    // the signed 64-bit range.
    for (const char* key : {"array", "null", "object", "dataNotText", "dataExtraField", "dataBadBase64",
                            "dataBadLength", "tooBig"}) {
        EXPECT_EQ(d.object(key), std::nullopt) << key;
    }
    EXPECT_EQ(d.real("bigFloat"), 1e300);
    EXPECT_EQ(d.integer("zero"), 0);
    // "AA==" is the encoding of a single zero byte.
    EXPECT_EQ(d.data("data"), DefaultsData{std::string(1, '\0')});

    // A write changes its own key only; what this layer cannot read is kept as it was.
    d.set("new", std::int64_t{1});
    auto text = Files::read(d.file());
    ASSERT_TRUE(text);
    // The write lays the document out anew with two spaces of indentation, so the list that stood
    // on one line is now spread over several. Its content is the same.
    EXPECT_NE(text->find("[\n    1,\n    2\n  ]"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"null\": null"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"dataExtraField\""), std::string::npos) << *text;
    EXPECT_EQ(d.integer("new"), 1);
}

TEST_F(UserDefaultsTest, ListsOfTextsReadBackAndOtherKindsReadAsEmptyLists) {
    writeDocument(R"({"warned": ["wlan0 2026-12 1", "ü"], "mixed": ["a", 1], "empty": [], "text": "a"})");
    UserDefaults d = open();
    EXPECT_EQ(d.texts("warned"), (std::vector<std::string>{"wlan0 2026-12 1", "ü"}));
    // texts() answers with a plain list, so a list with one number in it, an empty list, a text
    // and a missing key all look alike to the caller.
    for (const char* key : {"mixed", "empty", "text", "missing"}) EXPECT_TRUE(d.texts(key).empty()) << key;
    EXPECT_EQ(d.object("mixed"), std::nullopt);
    EXPECT_EQ(d.text("warned"), std::nullopt);

    d.set("warned", DefaultsTexts{{"one", "two"}});
    EXPECT_EQ(open().texts("warned"), (std::vector<std::string>{"one", "two"}));
    auto text = Files::read(d.file());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"warned\": [\n    \"one\",\n    \"two\"\n  ]"), std::string::npos) << *text;
}

// The fraction has to be written even when it is zero. Stored as 10, the value would read back as
// a whole number, and real() would find nothing.
TEST_F(UserDefaultsTest, WholeRealStaysReal) {
    open().set("r", 10.0);
    UserDefaults d = open();
    EXPECT_EQ(d.real("r"), 10.0);
    EXPECT_EQ(d.integer("r"), std::nullopt);
    auto text = Files::read(d.file());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("10.0"), std::string::npos) << *text;
}

// Eight processes add 50 keys each to one document at the same time. A write based on an outdated
// copy would drop the keys another process had added meanwhile, so all 400 must be there at the
// end.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNoKey) {
    constexpr int children = 8;
    constexpr int keysEach = 50;
    std::vector<ChildGuard> pids;
    for (int c = 0; c < children; ++c) {
        pids.push_back(startChild([&, c] {
            UserDefaults d = open();
            for (int k = 0; k < keysEach; ++k) {
                // The value names its writer and key, so a mix-up would show: child 3 stores 3007
                // under c3k7.
                d.set("c" + std::to_string(c) + "k" + std::to_string(k), std::int64_t{c * 1000 + k});
            }
            return 0;
        }));
        ASSERT_GT(pids.back(), 0);
    }
    for (pid_t pid : pids) EXPECT_EQ(waitChild(pid), 0);

    UserDefaults d = open();
    for (int c = 0; c < children; ++c) {
        for (int k = 0; k < keysEach; ++k) {
            std::string key = "c" + std::to_string(c) + "k" + std::to_string(k);
            EXPECT_EQ(d.integer(key), c * 1000 + k) << key;
        }
    }
}

// Four threads write keys of their own through one instance, and all of them read t0k0 while the
// first thread may still be writing.
TEST_F(UserDefaultsTest, ThreadsShareOneInstance) {
    UserDefaults d = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&d, t] {
            for (int k = 0; k < 20; ++k) {
                std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
                d.set(key, std::int64_t{k});
                (void)d.integer("t0k0");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 20; ++k) EXPECT_EQ(d.integer("t" + std::to_string(t) + "k" + std::to_string(k)), k);
    }
}

TEST_F(UserDefaultsTest, DamagedDocumentReadsEmptyAndIsSetAsideOnWrite) {
    // The cases are an object cut short, a list and a text where an object belongs, and a byte
    // that never occurs in UTF-8.
    for (const std::string damaged : {"{\"a\": 1", "[1, 2]", "\"text\"", "{\"a\": \"\xff\"}"}) {
        SCOPED_TRACE(damaged);
        // Files left by the round before are removed, so the single one counted below belongs to
        // this round.
        for (auto& old : setAsideFiles()) fs::remove(old);
        writeDocument(damaged);
        UserDefaults d = open();
        EXPECT_EQ(d.object("a"), std::nullopt);

        d.set("b", true);
        EXPECT_EQ(d.flag("b"), true);
        auto aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // The damaged text is kept byte for byte under the new name.
        EXPECT_EQ(Files::read(aside[0]), damaged);
    }
}

TEST_F(UserDefaultsTest, WhatIsNoDocumentReadsEmptyAndIsSetAsideOnWrite) {
    for (foreign::Kind kind : foreign::allKinds) {
        SCOPED_TRACE(foreign::nameOf(kind));
        // Each kind gets a fresh folder, so nothing kept from one kind is counted for the next.
        TestFolder place;
        auto d = UserDefaults::open("prefs", place.path());
        ASSERT_TRUE(d);
        // The foreign file is made after opening, because the instance tells which path the
        // document has.
        ASSERT_TRUE(foreign::make(kind, d->file()));
        EXPECT_EQ(d->object("a"), std::nullopt);

        d->set("b", true);
        EXPECT_EQ(d->flag("b"), true);
        const std::vector<fs::path> kept = foreign::keptAt(kind, d->file());
        ASSERT_EQ(kept.size(), 1U);
        // What stood at the path survives under another name, while the path itself now holds the
        // new document.
        EXPECT_NE(kept[0], d->file());
    }
}

// The first write leaves a good document, which is then damaged again. The second copy set aside
// must find a name that is still free, or the first would be lost.
TEST_F(UserDefaultsTest, SetAsideNeverReplacesAnEarlierOne) {
    UserDefaults d = open();
    writeDocument("first damage");
    d.set("a", true);
    writeDocument("second damage");
    d.set("a", true);
    auto aside = setAsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents;
    for (auto& file : aside) contents.push_back(*Files::read(file));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

// A file of zero bytes is not damage: there is nothing in it to keep, so the write sets nothing
// aside.
TEST_F(UserDefaultsTest, EmptyFileIsAnEmptyDocument) {
    writeDocument("");
    UserDefaults d = open();
    d.set("a", true);
    EXPECT_TRUE(setAsideFiles().empty());
    EXPECT_EQ(d.flag("a"), true);
}

TEST_F(UserDefaultsTest, UnusableDomainsDoNotOpen) {
    // The domain becomes a file name, so an empty name, the two dot folders, a slash and a zero
    // byte are refused. The length 3 is needed for the last one; without it the string would end
    // at the zero byte and be the usable name "a".
    for (std::string domain : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                               std::string("/abs"), std::string("a\0b", 3)}) {
        EXPECT_EQ(UserDefaults::open(domain, folder.path()), std::nullopt) << domain;
        EXPECT_EQ(UserDefaults::open(domain), std::nullopt) << domain;
    }
    // Three dots, a leading dot and a space are ordinary in a file name and stay allowed.
    for (const char* domain : {"com.plorva.TavrinVantor", "...", ".hidden", "a b"}) {
        EXPECT_TRUE(UserDefaults::open(domain, folder.path())) << domain;
    }
}

TEST_F(UserDefaultsTest, DefaultFolderIsTheProductConfigurationFolder) {
    auto d = UserDefaults::open("prefs-location");
    ASSERT_TRUE(d);
    // The environment of the test run has to set XDG_CONFIG_HOME. The document is expected in the
    // TavrinVantor folder below it, named after the domain.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(d->file(), fs::path(config) / "TavrinVantor" / "prefs-location.json");
}

TEST_F(UserDefaultsTest, ReaderSeesLaterWritesFromAnotherProcess) {
    UserDefaults reader = open();
    // The reader looks before there is a document and again after its own write, so it has already
    // answered from older states when the other process steps in.
    EXPECT_EQ(reader.integer("k"), std::nullopt);
    reader.set("k", std::int64_t{1});
    EXPECT_EQ(reader.integer("k"), 1);

    // Each change keeps the document's size, and follows at once.
    for (std::int64_t value : {2, 3, 4}) {
        // All values have one digit, so a reader that looked at the file's size alone would go on
        // giving the old one.
        inChild([&] { open().set("k", value); });
        EXPECT_EQ(reader.integer("k"), value);
    }
    inChild([&] { open().remove("k"); });
    EXPECT_EQ(reader.integer("k"), std::nullopt);
}

TEST_F(UserDefaultsTest, RemoveKeepsOtherKeys) {
    UserDefaults d = open();
    d.set("a", true);
    d.set("b", false);
    d.remove("a");
    // Removing a key that was never set is no error and leaves the others alone.
    d.remove("never-set");
    UserDefaults fresh = open();
    EXPECT_EQ(fresh.object("a"), std::nullopt);
    EXPECT_EQ(fresh.flag("b"), false);
}

TEST_F(UserDefaultsTest, FailedWritesThrowAndLeaveTheDocument) {
    UserDefaults d = open();
    d.set("a", std::int64_t{1});
    auto before = Files::read(d.file());

    // JSON has no notation for these two numbers, and the bytes below are not UTF-8. Such values
    // are refused before the document changes, as the comparison of its bytes shows.
    EXPECT_THROW(d.set("x", std::numeric_limits<double>::quiet_NaN()), DefaultsError);
    EXPECT_THROW(d.set("x", std::numeric_limits<double>::infinity()), DefaultsError);
    EXPECT_THROW(d.set("x", std::string("\xff\xfe")), DefaultsError);
    EXPECT_EQ(Files::read(d.file()), before);

    // A folder that cannot exist: its parent is a regular file.
    ASSERT_TRUE(Files::writeAtomically(folder / "plain", "x"));
    auto blocked = UserDefaults::open("prefs", folder / "plain" / "sub");
    // Opening does not need the folder. The failure comes with the first change, even the removal
    // of a key that is not there, while a read just finds nothing.
    ASSERT_TRUE(blocked);
    EXPECT_THROW(blocked->set("a", true), DefaultsError);
    EXPECT_THROW(blocked->remove("a"), DefaultsError);
    EXPECT_EQ(blocked->object("a"), std::nullopt);
}

}  // namespace
