#include "Platform/Signatures.hpp"
#include "TermCore/Runners/IncomingFile.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace runnerFilesTest {
namespace {

namespace fs = std::filesystem;

std::string refusal(const std::function<void()>& what) {
    try {
        what();
    } catch (const RunnerFiles::Refusal& r) {
        return r.what();
    }
    return "";
}

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(fs::relative(it->path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// A results folder inside a top folder holding a canary that nothing may reach.
struct Placement {
    TestFolder top;
    fs::path root = top.path() / "results";
    Placement() {
        fs::create_directories(root);
        std::ofstream(top.path() / "canary") << "canary";
    }
    std::vector<std::string> outside() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(top.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    void receive(const std::string& path, const std::string& bytes) {
        IncomingFile f(root, path, static_cast<std::int64_t>(bytes.size()), 0644, Crypto::sha256Hex(bytes));
        if (!bytes.empty()) f.write(bytes);
        f.finish();
    }
};

TEST(RunnerFiles, PlacesAFileWithItsPermissionBitsByOneRename) {
    Placement p;
    IncomingFile f(p.root, "a/./b/c.txt", 10, 0104755, Crypto::sha256Hex("0123456789"));
    EXPECT_FALSE(f.write("01234"));
    EXPECT_FALSE(fs::exists(p.root / "a/b/c.txt"));  // never seen half received under its name
    EXPECT_TRUE(f.write("56789"));
    f.finish();
    struct stat st {};
    ASSERT_EQ(::stat((p.root / "a/b/c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(listing(p.root), (std::vector<std::string>{"a", "a/b", "a/b/c.txt"}));

    p.receive("empty", "");
    EXPECT_TRUE(fs::is_regular_file(p.root / "empty"));
}

TEST(RunnerFiles, RefusesBadBytesAndLeavesNoTemporaryFile) {
    Placement p;
    struct Case {
        const char* why;
        std::function<void()> what;
        std::string text;
    } cases[] = {
        {"too many bytes", [&] { IncomingFile(p.root, "x", 3, 0644, std::nullopt).write("abcd"); },
         "x: more bytes than its size"},
        {"too few", [&] {
             IncomingFile f(p.root, "a.txt", 10, 0644, std::nullopt);
             f.write("abc");
             f.finish();
         },
         "a.txt: 3 of 10 bytes"},
        {"upper-case digest", [&] {
             std::string upper = Crypto::sha256Hex("abc");
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             IncomingFile f(p.root, "x", 3, 0644, upper);
             f.write("abc");
             f.finish();
         },
         "x: the SHA-256 differs from the manifest"},
        {"negative size", [&] { IncomingFile(p.root, "x", -1, 0644, std::nullopt); }, "x: bad size"},
        {"climbing path", [&] { IncomingFile(p.root, "../x", 1, 0644, std::nullopt); }, "bad path ../x"},
        {"only a dot", [&] { IncomingFile(p.root, ".", 1, 0644, std::nullopt); }, "bad path ."},
        {"absolute", [&] { IncomingFile(p.root, "/etc/x", 1, 0644, std::nullopt); }, "bad path /etc/x"},
        {"a folder in the way", [&] {
             fs::create_directories(p.root / "dir");
             IncomingFile(p.root, "dir", 1, 0644, std::nullopt);
         },
         "dir is a folder on this Mac"},
        {"a file where a folder must be", [&] {
             std::ofstream(p.root / "plain") << "p";
             IncomingFile(p.root, "plain/x", 1, 0644, std::nullopt);
         },
         "plain/x: plain is not a folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.what), c.text) << c.why;
    for (const std::string& name : listing(p.root)) EXPECT_EQ(name.find(".qv-"), std::string::npos) << name;
}

// Large pieces are hashed beside their writing: the digest still covers every byte in
// order, one changed byte anywhere is refused with nothing placed, and receivers on
// several threads at once (the hashing helper busy for all but one) each get theirs right.
TEST(RunnerFiles, LargePiecesAreCheckedWholeWhileSeveralFilesComeAtOnce) {
    Placement p;
    auto content = [](int seed) {
        std::string bytes(300'000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 251);
        return bytes;
    };
    auto receive = [&](const std::string& path, const std::string& bytes, const std::string& expected) {
        IncomingFile f(p.root, path, static_cast<std::int64_t>(bytes.size()), 0644, expected);
        for (std::size_t at = 0; at < bytes.size(); at += 100'000) f.write(std::string_view(bytes).substr(at, 100'000));
        f.finish();
    };

    const std::string good = content(1);
    std::string changed = good;
    changed[250'000] ^= 1;
    EXPECT_EQ(refusal([&] { receive("bad", changed, Crypto::sha256Hex(good)); }), "bad: the SHA-256 differs from the manifest");
    EXPECT_FALSE(fs::exists(p.root / "bad"));

    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string bytes = content(t * 10 + i);
                const std::string path = "t" + std::to_string(t) + "/f" + std::to_string(i);
                if (!refusal([&] { receive(path, bytes, Crypto::sha256Hex(bytes)); }).empty()) ++refused;
            }
        });
    for (std::thread& s : senders) s.join();
    EXPECT_EQ(refused.load(), 0);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            std::ifstream in(p.root / ("t" + std::to_string(t)) / ("f" + std::to_string(i)), std::ios::binary);
            const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(got == content(t * 10 + i)) << t << "/" << i;
        }
    for (const std::string& name : listing(p.root)) EXPECT_EQ(name.find(".qv-"), std::string::npos) << name;
}

// What every link beneath `root` finally leads to, resolved by the system: none may lead
// outside the root. A link that resolves to nothing (a cycle) leads nowhere.
std::vector<std::string> linksLeadingOut(const fs::path& root) {
    std::vector<std::string> out;
    const std::string inside = fs::canonical(root).string();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink()) continue;
        std::error_code error;
        const std::string to = fs::weakly_canonical(it->path(), error).string();
        if (error && error.value() == ELOOP) continue;
        if (error || (to != inside && !to.starts_with(inside + "/")))
            out.push_back(it->path().lexically_relative(root).string());
    }
    return out;
}

// What an adversary does with the links it got placed: writes through each of them, and
// through each as a folder.
void writeThroughEveryLink(const fs::path& root, const std::vector<std::string>& sparing) {
    std::vector<fs::path> links;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string at = it->path().lexically_relative(root).string();
        if (it->is_symlink() && std::find(sparing.begin(), sparing.end(), at) == sparing.end())
            links.push_back(it->path());
    }
    for (const fs::path& link : links) {
        std::ofstream(link) << "pwned";
        std::ofstream(link / "canary") << "pwned";
        std::ofstream(link / "canary2") << "pwned";
    }
}

std::vector<std::string> texts(const std::vector<RunnerFiles::RefusedLink>& refusals) {
    std::vector<std::string> out;
    for (const RunnerFiles::RefusedLink& r : refusals) out.push_back(r.refusal.what());
    return out;
}

// A set as a hostile peer sends it: its files first, then its links in the order given,
// among them dangling ones that later links of the set would complete into a way out.
TEST(RunnerFiles, NothingReachesOutsideTheRootThroughLinksHoweverChained) {
    Placement p;
    std::ofstream(p.top.path() / "canary2") << "canary2";
    fs::create_directories(p.top.path() / "elsewhere");
    fs::create_directory_symlink(p.top.path() / "elsewhere", p.root / "out");  // a link already there
    fs::create_directories(p.root / "d");
    fs::create_directory_symlink("d", p.root / "in");  // one already there, pointing inside
    struct Step {
        std::string path;
        std::optional<std::string> link;  // else a file
        std::string refusal;              // empty: placed
    } steps[] = {
        {"out/x", std::nullopt, "out/x: its folder leads out of the work folder"},
        {"in/x", std::nullopt, "in/x: its folder leads out of the work folder"},
        {"up", std::string("../x"), "up: the link leads out of the folder"},
        {"abs", std::string("/etc/passwd"), "abs: the link leads out of the folder"},
        {"deep/climb", std::string("../../canary"), "deep/climb: the link leads out of the folder"},
        {"s", std::string("."), ""},
        {"s/s/l", std::string("../.."), "s/s/l: its folder leads out of the work folder"},
        {"d/up", std::string(".."), ""},
        {"d/e", std::string("up/.."), "d/e: the link leads through another link"},
        {"inside", std::string("d"), ""},
        {"lib/x", std::string("../y"), ""},  // dangling, inside by its words
        // Each dangling when placed; together a0 would be the root's parent and a1 a
        // file beside it. a3 ends on a link, which leads where a2/up does: inside.
        {"a0", std::string("a3/.."), "a0: the link leads through another link"},
        {"a1", std::string("a0/../canary2"), "a1: the link leads through another link"},
        {"a2/up", std::string(".."), ""},
        {"a3", std::string("a2/up"), ""},
        {"a4", std::string("a3/./"), ""},
        {"to-a0", std::string("a0"), ""},  // left dangling, inside, once a0 is gone
        {"via-out", std::string("out"), "via-out: the link leads through another link"},  // one nobody judged
        // Library chains, their records in either order: every link of them stays.
        {"dist/liba.so.1.2", std::nullopt, ""},
        {"dist/liba.so", std::string("liba.so.1"), ""},
        {"dist/liba.so.1", std::string("liba.so.1.2"), ""},
        {"dist/libb.so.1.2", std::nullopt, ""},
        {"dist/libb.so.1", std::string("libb.so.1.2"), ""},
        {"dist/libb.so", std::string("libb.so.1"), ""},
        // A cycle stays: the system follows it nowhere.
        {"x", std::string("y"), ""},
        {"y", std::string("x"), ""},
        {"z", std::string("./z"), ""},
    };
    std::vector<std::string> expected;
    std::vector<RunnerFiles::Link> links;
    for (const Step& s : steps) {
        if (s.link) {
            links.push_back({s.path, *s.link});
            continue;
        }
        EXPECT_EQ(refusal([&] { p.receive(s.path, "elf " + s.path); }), s.refusal) << s.path;
    }
    for (const Step& s : steps)
        if (s.link && !s.refusal.empty()) expected.push_back(s.refusal);
    EXPECT_EQ(texts(RunnerFiles::placeLinks(links, p.root)), expected);

    for (const Step& s : steps) {
        if (!s.link) continue;
        if (s.refusal.empty()) EXPECT_EQ(fs::read_symlink(p.root / s.path), *s.link) << s.path;
        else EXPECT_FALSE(fs::exists(fs::symlink_status(p.root / s.path))) << s.path;  // removed again
    }
    EXPECT_EQ(linksLeadingOut(p.root), std::vector<std::string>{"out"});  // only the one put there before
    EXPECT_FALSE(fs::exists(p.root / "to-a0"));
    for (const char* lib : {"dist/liba.so", "dist/libb.so"}) {
        std::ifstream library(p.root / lib);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(library), {}), std::string("elf ") + lib + ".1.2") << lib;
    }

    writeThroughEveryLink(p.root, {"out"});
    EXPECT_EQ(p.outside(), (std::vector<std::string>{"canary", "canary2", "elsewhere", "results"}));
    EXPECT_TRUE(fs::is_empty(p.top.path() / "elsewhere"));
    for (const char* name : {"canary", "canary2"}) {
        std::ifstream canary(p.top.path() / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(canary), {}), name);
    }
}

// A dangling link kept from an earlier set is judged again with the next set's links: the
// link that would complete it into a way out makes it go.
TEST(RunnerFiles, ALinkKeptFromAnEarlierSetIsJudgedAgainWithTheNext) {
    Placement p;
    EXPECT_TRUE(RunnerFiles::placeLinks({{"c0", "c1/.."}}, p.root).empty());
    EXPECT_EQ(texts(RunnerFiles::placeLinks({{"c1", "."}}, p.root, {"c0", "never-placed"})),
              std::vector<std::string>{"c0: the link leads through another link"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(p.root / "c0")));
    EXPECT_EQ(fs::read_symlink(p.root / "c1"), ".");
    EXPECT_TRUE(linksLeadingOut(p.root).empty());
}

TEST(RunnerFiles, ChecksLinkTargetsPieceByPiece) {
    struct Case {
        const char* path;
        const char* target;
        bool inside;
    } cases[] = {
        {"lib/x", "../y", true}, {"lib/x", "../../y", false}, {"x", "/abs", false}, {"x", "", false},
        {"a/b/x", "./../../c", true}, {"x", "a/../..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(RunnerFiles::linkStaysInside(c.path, c.target), c.inside) << c.target;
}

}  // namespace
}  // namespace runnerFilesTest

namespace runnerFilesRaceTest {
namespace {

namespace fs = std::filesystem;

// While files are placed at a/x, another thread keeps swapping `a` between a folder and a
// link to a canary folder outside the root: no placement may land in the canary folder.
TEST(RunnerFiles, NoPlacementFollowsAFolderSwappedForALinkMeanwhile) {
    TestFolder top;
    fs::path root = top.path() / "root";
    fs::path canary = top.path() / "canary";
    fs::create_directories(root);
    fs::create_directories(canary);
    std::atomic<bool> done = false;
    std::thread flipper([&] {
        for (bool asLink = false; !done; asLink = !asLink) {
            std::error_code ignored;
            fs::path spare = root / (asLink ? "a.link" : "a.dir");
            if (asLink) fs::create_directory_symlink(canary, spare, ignored);
            else fs::create_directory(spare, ignored);
            fs::path aside = root / "a.old";
            fs::rename(root / "a", aside, ignored);
            fs::rename(spare, root / "a", ignored);
            fs::remove_all(aside, ignored);
        }
    });
    const std::string bytes = "placed";
    int placed = 0;
    // A busy machine may refuse every one of the first attempts: the race goes on until one
    // placement succeeded, within a generous deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int i = 0; i < 10000 || (placed == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
        try {
            IncomingFile f(root, "a/x", static_cast<std::int64_t>(bytes.size()), 0644, Crypto::sha256Hex(bytes));
            f.write(bytes);
            f.finish();
            ++placed;
        } catch (const RunnerFiles::Refusal&) {
        }
    }
    done = true;
    flipper.join();
    EXPECT_TRUE(fs::is_empty(canary));
    EXPECT_GT(placed, 0);  // the race was run, not refused from the start
}

}  // namespace
}  // namespace runnerFilesRaceTest
