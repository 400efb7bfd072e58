/*
 * Checks how a list of project paths is split into files to send and paths to skip. A path must
 * first pass the tests on its name alone; then a link function is asked for its target, and a
 * target outside the root gets the path skipped. The tests supply that function from a table,
 * which lets them state targets freely and see which paths were looked up. Further tests cover the
 * path clean-up that makes differently spelled roots compare equal.
 */
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <gtest/gtest.h>

#include <map>

namespace projectSnapshotSelectTest {
namespace {

using Snapshot::Selection;

// A link function over a fixed table, recording what it was asked.
struct Links {
    std::map<std::string, std::string> targets;
    std::vector<std::string> asked;
    // The returned function holds a pointer to this object, so the object must outlive it and stay
    // where it is. No value means the path is not a link. The list of asked paths grows over all
    // calls made with the same object.
    Snapshot::LinkTarget function() {
        return [this](const std::string& path) -> std::optional<std::string> {
            asked.push_back(path);
            auto found = targets.find(path);
            if (found == targets.end()) return std::nullopt;
            return found->second;
        };
    }
};

// Only a component that is exactly ".." is refused, wherever it stands, so "a/.." fails although
// it would stay inside. "..b" and "..." are ordinary names, and "." or empty components do no
// harm.
TEST(ProjectSnapshotSelect, ValidRelativePaths) {
    struct Case {
        std::string path;
        bool valid;
    };
    const Case cases[] = {
        {"", false},
        {"/etc/hosts", false},
        {std::string("a\0b", 3), false},
        {"a/../b", false},
        {"..", false},
        {"a/..", false},
        {"a/./b", true},
        {"a//b", true},
        {"./a", true},
        {"a/..b", true},
        {"...", true},
        {"src/main.cpp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Snapshot::validRelativePath(c.path), c.valid);
    }
}

TEST(ProjectSnapshotSelect, KeepsOrSkipsEachListedPath) {
    struct Case {
        std::string path;
        // The target text if the path is a link; none for anything else.
        std::optional<std::string> linkTarget;
        bool kept;
    };
    // A relative target is resolved from the link's own folder: "docs/top" to ".." is the root and
    // kept, while "docs/climb" to "../../elsewhere" ends in /work/elsewhere and is skipped.
    // "/work/project-two/x" begins with the same letters as /work/proj, so the root must match by
    // whole components. "~/notes" is not expanded and names a folder called "~" beside the link.
    const Case cases[] = {
        // Paths the receiving side would refuse.
        {"", std::nullopt, false},
        {"/etc/passwd", std::nullopt, false},
        {std::string("a\0b", 3), std::nullopt, false},
        {"a/../b", std::nullopt, false},
        {"a/./b", std::nullopt, true},
        {"a//b", std::nullopt, true},
        // Folders never sent, letter case counted.
        {"src/node_modules/x.js", std::nullopt, false},
        {"a/.git/config", std::nullopt, false},
        {".build/debug/app", std::nullopt, false},
        {"ios/DerivedData/x", std::nullopt, false},
        {".venv/bin/python", std::nullopt, false},
        {"src/Node_modules/x.js", std::nullopt, true},
        {"build/out.o", std::nullopt, false},
        {"/build/out.o", std::nullopt, false},
        {"src/build/out.o", std::nullopt, true},
        {"Build/out.o", std::nullopt, true},
        // Secrets.
        {".env", std::nullopt, false},
        {"deploy/server.pem", std::nullopt, false},
        // A home folder lent as a project keeps its credential stores and histories.
        {".config/git/credentials", std::nullopt, false},
        {".cargo/credentials.toml", std::nullopt, false},
        {".config/gcloud/credentials.db", std::nullopt, false},
        {".azure/azureProfile.json", std::nullopt, false},
        {".vault-token", std::nullopt, false},
        {".pgpass", std::nullopt, false},
        {".config/rclone/rclone.conf", std::nullopt, false},
        {".terraform.d/credentials.tfrc.json", std::nullopt, false},
        {".bash_history", std::nullopt, false},
        {".netrc", std::nullopt, false},
        {".m2/settings.xml", std::nullopt, false},
        {".gradle/gradle.properties", std::nullopt, false},
        {".my.cnf", std::nullopt, false},
        {".config/hub", std::nullopt, false},
        {".psql_history", std::nullopt, false},
        {".cargo/config.toml", std::nullopt, true},
        // Links: inside the root, the root itself, or out of it.
        {"docs/current", "../README.md", true},
        {"hosts", "/etc/hosts", false},
        {"here", ".", true},
        {"docs/top", "..", true},
        {"docs/climb", "../../elsewhere", false},
        {"docs/tilde", "~/notes", true},
        {"abs", "/work/proj/src/main.cpp", true},
        {"absroot", "/work/proj", true},
        {"sibling", "/work/project-two/x", false},
        {"sneaky", "src/../../proj/src", true},
        {"sneakier", "src/../../other/src", false},
        // A link that is itself secret is skipped before its target is looked at.
        {"keys/id_rsa", "../README.md", false},
    };
    std::vector<std::string> listed;
    Links links;
    // Filled in table order, so the comparison below also checks that both lists keep the order of
    // the input.
    Selection expected;
    for (const Case& c : cases) {
        listed.push_back(c.path);
        // Paths left out of the table make the link function answer that they are not links.
        if (c.linkTarget) links.targets[c.path] = *c.linkTarget;
        (c.kept ? expected.files : expected.skipped).push_back(c.path);
    }
    Selection got = Snapshot::select("/work/proj", listed, links.function());
    EXPECT_EQ(got.files, expected.files);
    EXPECT_EQ(got.skipped, expected.skipped);

    // Only paths that passed the other tests reach the link function, in order.
    std::vector<std::string> passed;
    for (const Case& c : cases) {
        // A skipped row with a target was refused because of that target, so it had been asked
        // about. The secret link is the exception and is named here; another refused-by-name link
        // added to the table would need the same treatment.
        if (c.kept || (c.linkTarget && c.path != "keys/id_rsa")) passed.push_back(c.path);
    }
    EXPECT_EQ(links.asked, passed);
}

TEST(ProjectSnapshotSelect, TheRootIsStandardisedFirst) {
    Links links;
    // From the root, "../x" leads to /work/x, so "up" is the one path skipped. "abs" is kept only
    // if the root is reduced to /work/proj before the two are compared.
    links.targets = {{"docs/current", "../README.md"}, {"up", "../x"}, {"abs", "/work/proj/a"}};
    const std::vector<std::string> listed = {"docs/current", "up", "abs", "src/main.cpp"};
    const Selection plain = Snapshot::select("/work/proj", listed, links.function());
    EXPECT_EQ(plain.files, (std::vector<std::string>{"docs/current", "abs", "src/main.cpp"}));
    // Each spelling reduces to /work/proj: "/work/proj/src/..", for one, drops "src" together with
    // the ".." after it.
    for (const std::string root : {"/work/proj/", "/work/./proj", "//work//proj/.", "/work/other/../proj", "/work/proj/src/.."}) {
        SCOPED_TRACE(root);
        const Selection got = Snapshot::select(root, listed, links.function());
        EXPECT_EQ(got.files, plain.files);
        EXPECT_EQ(got.skipped, plain.skipped);
    }
}

// The second argument stands in for the home folder, which keeps the result independent of who
// runs the test.
TEST(ProjectSnapshotSelect, StandardisedPaths) {
    struct Case {
        std::string path;
        std::string standardized;
    };
    // A ".." at the top of an absolute path is dropped, but a relative path keeps what it cannot
    // cancel: in "a/b/../../.." two of them remove "b" and "a" and the third stays. A "~" is
    // expanded only as the whole first component, so "~other/proj" and "/x/~/y" are left alone.
    const Case cases[] = {
        {"/work/proj/", "/work/proj"},
        {"/work//./proj/.", "/work/proj"},
        {"/work/a/../proj", "/work/proj"},
        {"/..", "/"},
        {"/../etc", "/etc"},
        {"/", "/"},
        {"~", "/home/u"},
        {"~/proj", "/home/u/proj"},
        {"~other/proj", "~other/proj"},
        {"/x/~/y", "/x/~/y"},
        {"a/b/../../..", ".."},
        {"../a", "../a"},
        {"./", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Snapshot::standardizedPath(c.path, "/home/u"), c.standardized);
    }
}

TEST(ProjectSnapshotSelect, AnEmptyRootIsTheCurrentFolder) {
    // Nothing absolute lies inside a root given as the current folder.
    Links links;
    // "docs/current" resolves to README.md in the root and is kept, whereas "../x" from the root
    // itself climbs out. "~/x" stays a relative name here too.
    links.targets = {{"hosts", "/etc/hosts"}, {"docs/current", "../README.md"}, {"climb", "../x"}, {"tilde", "~/x"}};
    const Selection got = Snapshot::select("", {"hosts", "docs/current", "climb", "tilde"}, links.function());
    EXPECT_EQ(got.files, (std::vector<std::string>{"docs/current", "tilde"}));
    EXPECT_EQ(got.skipped, (std::vector<std::string>{"hosts", "climb"}));
}

}  // namespace

}  // namespace projectSnapshotSelectTest
