#include "TermCore/Connector/ConnectorFixture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RemoteFilesReadTest {
namespace {

using namespace ConnectorFixture;

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(RemoteFilesRead, PagesOfLinesWithTheirFooter) {
    Home h;
    put(h.work / "thirty.txt", numberedLines(30));
    put(h.work / "no-feed.txt", "a\nb");
    put(h.work / "feed.txt", "a\nb\n");
    put(h.work / "empty.txt", "");
    put(h.work / "crlf.txt", "a\r\nb\r\n");
    const RemoteFiles files = h.files();
    const std::string thirty = h.in("thirty.txt");
    struct Case {
        std::string path;
        std::int64_t offset, limit;
        bool numbered;
        std::string expected;
    } cases[] = {
        {thirty, -50, 2, false, "line 1\nline 2\n[lines 1–2 of 30; next: offset 3]"},
        {thirty, 0, 1, false, "line 1\n[lines 1–1 of 30; next: offset 2]"},
        {thirty, 29, 0, false, "line 29\n[lines 29–29 of 30; next: offset 30]"},
        {thirty, -2, 2000, false, "line 29\nline 30\n[lines 29–30 of 30]"},
        {thirty, 7, 1, true, "7\tline 7\n[lines 7–7 of 30; next: offset 8]"},
        {thirty, 31, 5, false, "[" + thirty + ": 30 lines; nothing at line 31]"},
        {h.in("no-feed.txt"), 1, 2000, false, "a\nb\n"},
        {h.in("feed.txt"), 1, 2000, false, "a\nb\n"},
        {h.in("empty.txt"), 1, 2000, false, ""},
        {h.in("empty.txt"), 2, 2000, false, "[" + h.in("empty.txt") + ": 0 lines; nothing at line 2]"},
        {h.in("crlf.txt"), 1, 2000, false, "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        RemoteFiles::Content got = files.read(c.path, c.offset, c.limit, c.numbered);
        EXPECT_EQ(got.kind, RemoteFiles::Content::Kind::text);
        EXPECT_EQ(got.text, c.expected) << c.path << " offset " << c.offset << " limit " << c.limit;
    }
}

TEST(RemoteFilesRead, AnswersStopAtOneHundredThousandCharacters) {
    Home h;
    // One line of 150,000 Cyrillic letters: characters are counted, not bytes.
    std::string wide;
    for (int i = 0; i < 150000; ++i) wide += "д";
    put(h.work / "wide.txt", wide + "\nnext\n");
    const RemoteFiles files = h.files();
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += "д";
    EXPECT_EQ(files.read(h.in("wide.txt"), 1, 1, false).text,
              expected + "\n[line 1 cut at 100000 characters]\n[lines 1–1 of 2; next: offset 2]");

    // A later line that does not fit ends the page before it.
    put(h.work / "two.txt", std::string(60000, 'a') + "\n" + std::string(60000, 'b') + "\n");
    EXPECT_EQ(files.read(h.in("two.txt"), 1, 10, false).text,
              std::string(60000, 'a') + "\n[lines 1–1 of 2; next: offset 2]");
}

TEST(RemoteFilesRead, ImagesBinariesAndWhatIsNoFile) {
    Home h;
    put(h.work / "exact.PNG", std::string(700000, 'x'));
    put(h.work / "big.jpg", std::string(700001, 'x'));
    put(h.work / "pic.svg", "<svg/>");
    put(h.work / "nul-at-8192.txt", std::string(8191, 'a') + '\0');
    put(h.work / "nul-at-8193.txt", std::string(8192, 'a') + '\0');
    put(h.work / "it's.jpeg", std::string(800000, 'x'));
    fs::create_directories(h.work / "folder");
    ASSERT_EQ(::mkfifo((h.work / "fifo").c_str(), 0600), 0);
    const RemoteFiles files = h.files();

    RemoteFiles::Content image = files.read(h.in("exact.PNG"), 1, 2000, false);
    EXPECT_EQ(image.kind, RemoteFiles::Content::Kind::image);
    EXPECT_EQ(image.mime, "image/png");
    EXPECT_EQ(image.text.size(), 700000u);
    EXPECT_EQ(files.read(h.in("pic.svg"), 1, 2000, false).text, "<svg/>\n");
    EXPECT_EQ(failure([&] { files.read(h.in("big.jpg"), 1, 2000, false); }),
              "The image is 683 KB; at most 683 KB go through. Make a smaller copy in an allowed folder first, e.g. "
              "run_command `convert '" + h.in("big.jpg") + "' -resize '1600x1600>' '" + h.in("big-small.jpg") + "'`.");
    // A quote in the name cannot end the shell's quoting.
    EXPECT_NE(failure([&] { files.read(h.in("it's.jpeg"), 1, 2000, false); }).find("'" + h.work.string() + "/it'\\''s.jpeg'"),
              std::string::npos);
    EXPECT_EQ(failure([&] { files.read(h.in("nul-at-8192.txt"), 1, 2000, false); }),
              h.in("nul-at-8192.txt") + " is a binary file (8192 bytes).");
    EXPECT_EQ(files.read(h.in("nul-at-8193.txt"), 1, 1, false).kind, RemoteFiles::Content::Kind::text);
    EXPECT_EQ(failure([&] { files.read(h.in("folder"), 1, 2000, false); }), h.in("folder") + " is a folder: use list_directory.");
    EXPECT_EQ(failure([&] { files.read(h.in("missing"), 1, 2000, false); }), "No such file: " + h.in("missing"));
    // A pipe answers at once instead of holding the call.
    EXPECT_EQ(failure([&] { files.read(h.in("fifo"), 1, 2000, false); }), h.in("fifo") + " is not a regular file.");
    // A link to a device leads outside the allowed folders, as any link out of them does.
    fs::create_symlink("/dev/zero", h.work / "zero");
    EXPECT_EQ(failure([&] { files.read(h.in("zero"), 1, 2000, false); }).find(" is outside the folders allowed"),
              h.in("zero").size());
}

TEST(RemoteFilesRead, AHugeFileIsRefusedWithoutBeingRead) {
    Home h;
    {
        const int fd = ::open((h.work / "huge.log").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
        ::close(fd);
    }
    EXPECT_EQ(failure([&] { h.files().read(h.in("huge.log"), 1, 2000, false); }),
              h.in("huge.log") + " is 1024 MB: read parts of it with run_command (head, tail, grep).");
    RemoteFiles::Edit edit{"a", "b", 1};
    EXPECT_NE(failure([&] { h.files().edit(h.in("huge.log"), {edit}, false); }).find("is 1024 MB"), std::string::npos);
}

TEST(RemoteFilesRead, APageOfABigFileKeepsOnlyThePageInMemory) {
    Home h;
    {
        std::ofstream out(h.work / "big.log");
        const std::string line = std::string(24, 'z') + "\n";
        for (int i = 0; i < 2'000'000; ++i) out << line;  // 50 MB
    }
    // In a child of its own, so the peak before the read is this read's own.
    const pid_t child = ::fork();
    if (child == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const RemoteFiles::Content page = h.files().read(h.in("big.log"), 1'000'000, 2000, false);
        ::getrusage(RUSAGE_SELF, &after);
        const bool paged = page.text.ends_with("[lines 1000000–1001999 of 2000000; next: offset 1002000]");
#ifdef TAVRIN_SANITIZED
        // The checked allocator keeps freed memory in quarantine: the peak says nothing here.
        (void)before;
        (void)after;
        ::_exit(!paged ? 2 : 0);
#else
        ::_exit(!paged ? 2 : after.ru_maxrss - before.ru_maxrss > 8 * 1024 ? 3 : 0);
#endif
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the page is wrong; 3: the read took more than 8 MB";
}

TEST(RemoteFilesList, ShowsEntriesInOrderSkippingWhatItMustNot) {
    Home h;
    put(h.work / ".git/HEAD", "x");
    put(h.work / "node_modules/lib/index.js", "x");
    put(h.work / "src/main.c", "int main;");
    put(h.work / "src/deep/inner.c", "");
    put(h.work / "file10.txt", "1234");
    put(h.work / "file9.txt", "1");
    put(h.work / ".env", "SECRET=1");
    put(h.work / "line\nbreak", "");
    fs::create_symlink(h.work / "src", h.work / "srclink");
    fs::create_symlink(h.home / ".ssh", h.work / "keys");
    const RemoteFiles files = h.files();
    EXPECT_EQ(files.list(h.in(""), 1, false),
              "[F] file9.txt  1 byte\n[F] file10.txt  4 bytes\n[F] line\\nbreak  0 bytes\n[D] node_modules/\n[D] src/\n"
              "[L] srclink  " + std::to_string(h.work.string().size() + 4) + " bytes");
    EXPECT_EQ(files.list(h.in("src"), 2, false), "[D] deep/\n  [F] inner.c  0 bytes\n[F] main.c  9 bytes");
    // Hidden entries show, secrets never; skipped folders show but are not entered.
    const std::string hidden = files.list(h.in(""), 3, true);
    EXPECT_NE(hidden.find("[D] .git/\n"), std::string::npos);
    EXPECT_EQ(hidden.find("HEAD"), std::string::npos);
    EXPECT_EQ(hidden.find("index.js"), std::string::npos);
    EXPECT_EQ(hidden.find(".env"), std::string::npos);
    EXPECT_EQ(hidden.find("keys"), std::string::npos);
}

TEST(RemoteFilesList, StopsAtFiveHundredLinesAndSaysWhatIsLeft) {
    Home h;
    fs::create_directories(h.work / "many");
    for (int i = 0; i < 600; ++i) put(h.work / "many" / ("f" + std::to_string(i)), "");
    fs::create_directories(h.work / "none");
    const RemoteFiles files = h.files();
    const std::string listed = files.list(h.in("many"), 1, false);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 500);
    EXPECT_TRUE(listed.ends_with("\n[100 more not shown: list a subfolder]")) << listed.substr(listed.size() - 80);
    EXPECT_EQ(files.list(h.in("none"), 1, false), h.in("none") + " is empty.");
    EXPECT_EQ(failure([&] { files.list(h.in("nothing"), 1, false); }), "No such folder: " + h.in("nothing"));
    EXPECT_EQ(failure([&] { files.list(h.in("many/f1"), 1, false); }),
              h.in("many/f1") + " is a file, not a folder: use read_file or file_info.");
}

TEST(RemoteFilesList, EndsOnItsDeadlineSayingWhatIsLeft) {
    Home h;
    for (const char* name : {"a", "b", "c"}) put(h.work / "few" / name, "");
    RemoteFiles files = h.files();
    files.walkLimit = std::chrono::steady_clock::duration::zero();
    EXPECT_EQ(files.list(h.in("few"), 1, false), "[3 more not shown: list a subfolder]");
    files.walkLimit = RemoteFiles::walkTime;
    EXPECT_EQ(files.list(h.in("few"), 1, false), "[F] a  0 bytes\n[F] b  0 bytes\n[F] c  0 bytes");
}

TEST(RemoteFilesSearch, ByNameAndByContent) {
    Home h;
    put(h.work / "a/readme.md", "Hello World\nsecond hello\n");
    put(h.work / "b/README.MD", "nothing here\n");
    put(h.work / "b/notes.txt", "a hello " + std::string(400, 'x') + "\n");
    put(h.work / "big.log", std::string(3 * 1024 * 1024, 'h') + "hello");
    put(h.work / "bin.dat", std::string("\0hello", 6));
    put(h.work / ".git/config", "hello");
    put(h.work / ".env", "hello");
    fs::create_symlink(h.work / "a/readme.md", h.work / "link.md");
    const RemoteFiles files = h.files();

    EXPECT_EQ(files.search(h.in(""), "*.MD", std::nullopt, false, true, 200), h.in("b/README.MD"));
    const std::string anyCase = files.search(h.in(""), "*.MD", std::nullopt, false, false, 200);
    EXPECT_NE(anyCase.find(h.in("a/readme.md")), std::string::npos);
    EXPECT_EQ(anyCase.find("link.md"), std::string::npos);

    const std::string hits = files.search(h.in(""), std::nullopt, "HELLO", false, false, 200);
    EXPECT_NE(hits.find(h.in("a/readme.md") + ":1: Hello World"), std::string::npos);
    EXPECT_NE(hits.find(h.in("a/readme.md") + ":2: second hello"), std::string::npos);
    EXPECT_NE(hits.find(h.in("b/notes.txt") + ":1: a hello " + std::string(292, 'x')), std::string::npos);
    EXPECT_EQ(hits.find(std::string(293, 'x')), std::string::npos);
    for (const char* never : {"big.log", "bin.dat", ".git", ".env", "link.md"}) EXPECT_EQ(hits.find(never), std::string::npos) << never;
    EXPECT_EQ(files.search(h.in(""), std::nullopt, "HELLO", false, true, 200), "Nothing found.");
    EXPECT_EQ(files.search(h.in(""), std::nullopt, "h[e]llo$", true, false, 200),
              h.in("a/readme.md") + ":2: second hello");
    EXPECT_EQ(files.search(h.in("a"), std::nullopt, "hello", false, false, 1),
              h.in("a/readme.md") + ":1: Hello World\n[the first 1 hits; narrow the search]");
    EXPECT_EQ(files.search(h.in("missing"), "*", std::nullopt, false, false, 200), "Nothing found.");
    EXPECT_EQ(failure([&] { files.search(h.in(""), "", "", false, false, 200); }),
              "Give name (a glob) or content (text to find).");
    EXPECT_NE(failure([&] { files.search(h.in(""), std::nullopt, "(", true, false, 200); }), "(no failure)");
}

TEST(RemoteFilesSearch, EndsOnItsDeadlineAndOnABacktrackingPattern) {
    Home h;
    put(h.work / "a.txt", "needle\n");
    put(h.work / "long.txt", std::string(2 * 1024 * 1024 - 2, 'a') + "!\n");
    RemoteFiles files = h.files();
    EXPECT_EQ(files.search(h.in(""), std::nullopt, "(a+)+$", true, true, 200), "Nothing found.");
    // A pattern that backtracks without end stops the search instead of holding it.
    put(h.work / "short.txt", std::string(40, 'a') + "!\n");
    const std::string stopped = files.search(h.in(""), std::nullopt, "^(\\w+\\s?)*$", true, true, 200);
    EXPECT_TRUE(stopped.ends_with("[stopped after 15 s or 100,000 entries; search a smaller folder]")) << stopped;
    files.walkLimit = std::chrono::steady_clock::duration::zero();
    EXPECT_EQ(files.search(h.in(""), "*", std::nullopt, false, false, 200),
              "Nothing found.\n[stopped after 15 s or 100,000 entries; search a smaller folder]");
}

TEST(RemoteFilesSearch, AHundredThousandEntriesEndTheWalk) {
    Home h;
    fs::create_directories(h.work / "many");
    for (int i = 0; i < 100000; ++i) {
        const std::string name = (h.work / "many" / ("f" + std::to_string(i))).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    put(h.work / "many-hit.txt", "");
    const RemoteFiles files = h.files();
    const std::string listed = files.list(h.in("many"), 1, false);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 500);
    EXPECT_TRUE(listed.ends_with("\n[99500 more not shown: list a subfolder]"));
    // The stopped note also follows hits found before the walk ended.
    const std::string found = files.search(h.in(""), "*", std::nullopt, false, false, 500);
    EXPECT_TRUE(found.ends_with("[the first 500 hits; narrow the search]")) << found.substr(found.size() - 100);
    const std::string stopped = files.search(h.in(""), "*hit*", std::nullopt, false, false, 500);
    EXPECT_TRUE(stopped.ends_with("\n[stopped after 15 s or 100,000 entries; search a smaller folder]")) << stopped;
}

TEST(RemoteFilesInfo, DescribesTheItemAndADanglingLinkItself) {
    Home h;
    put(h.work / "run.sh", "#!/bin/sh\n");
    fs::permissions(h.work / "run.sh", fs::perms(0755));
    fs::create_symlink(h.work / "gone", h.work / "dangling");
    fs::create_symlink(h.work / "run.sh", h.work / "alias");
    const RemoteFiles files = h.files();
    const std::string info = files.info(h.in("run.sh"));
    EXPECT_TRUE(info.starts_with("path: " + h.in("run.sh") + "\ntype: file\nsize: 10 bytes\n")) << info;
    EXPECT_NE(info.find("\nmodified: 20"), std::string::npos);
    EXPECT_TRUE(info.ends_with("Z\npermissions: 755")) << info;
    EXPECT_TRUE(files.info(h.in("alias")).starts_with("path: " + h.in("run.sh") + "\ntype: file"));
    EXPECT_TRUE(files.info(h.in("dangling")).starts_with("path: " + h.in("dangling") + "\ntype: link"));
    EXPECT_TRUE(files.info(h.in("")).starts_with("path: " + h.work.string() + "\ntype: folder"));
}

}  // namespace
}  // namespace RemoteFilesReadTest
