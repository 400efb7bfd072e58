/*
 * Covers what becomes of removals that failed: which are written to the store's JSON file, how
 * entries are replaced without touching those of others, how an error code and path turn into a
 * kind, and what a retry then removes, refuses and logs. Reading through savedFailures hides
 * entries whose paths are missing, so some tests read the file itself to see what is really
 * stored. The last test follows a suggestion to uninstall from being filed as pending to being
 * answered.
 */
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"

#include "UninstallFixture.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace uninstallFailuresTest {
namespace {

namespace fs = std::filesystem;
using Uninstall::Failure;
using Kind = Uninstall::Failure::Kind;
using Strings = std::vector<std::string>;

fs::path failuresFile() { return VantorStore::directory() / "uninstall-leftovers.json"; }

TEST(UninstallFailures, KeepsOnlyWhatARetryCanMend) {
    UninstallFixture fx;
    const std::string a = UninstallFixture::file(fx.cache() + "/a");
    const std::string b = UninstallFixture::file(fx.cache() + "/b");
    // Of the four, the gone entry is not worth keeping, and the one for /nowhere is hidden on
    // reading because its path does not exist. The two entries for b share a path, yet dropping
    // the gone one must not take the other with it.
    Uninstall::saveFailures({{a, "Permission denied", Kind::permission, "A"},
                             {b, "gone", Kind::gone, "A"},
                             {b, "x", Kind::other, "B"},
                             {"/nowhere", "y", Kind::protected_, "C"}});
    const std::vector<Failure> saved = Uninstall::savedFailures();
    ASSERT_EQ(saved.size(), 2u) << "the missing path is hidden";
    EXPECT_EQ(saved[0], (Failure{a, "Permission denied", Kind::permission, "A"}));
    EXPECT_EQ(saved[1].kind, Kind::other);

    // Neither gone nor refused can be mended by trying again, so nothing is left to keep, and the
    // file must be absent rather than hold an empty list.
    Uninstall::saveFailures({{b, "gone", Kind::gone, "A"}, {b, "r", Kind::refused, "A"}});
    EXPECT_FALSE(fs::exists(failuresFile()));

    // One unknown kind makes the whole file unreadable. Reading it gives an empty list, and the
    // next save moves the file aside under a new name before writing its own.
    UninstallFixture::file(failuresFile(), R"([{"path":"/x","reason":"r","kind":"sideways","app":"A"}])");
    EXPECT_TRUE(Uninstall::savedFailures().empty());
    Uninstall::saveFailures({{a, "r", Kind::other, "A"}});
    int setAside = 0;
    for (const auto& item : fs::directory_iterator(VantorStore::directory()))
        setAside += item.path().filename().string().rfind("uninstall-leftovers.json.bad-", 0) == 0;
    EXPECT_EQ(setAside, 1);
    EXPECT_EQ(Uninstall::savedFailures().size(), 1u);
}

// Each writer changes only its own entries: the rest of the file, even entries whose
// paths are gone now, stays in its order, and a file that does not decode is set aside.
TEST(UninstallFailures, AChangeReplacesOnlyTheCallersOwnEntries) {
    UninstallFixture fx;
    const std::string a = UninstallFixture::file(fx.cache() + "/a");
    const std::string b = UninstallFixture::file(fx.cache() + "/b");
    const std::string c = UninstallFixture::file(fx.cache() + "/c");
    const Failure other{a, "Permission denied", Kind::permission, "Other"};
    // This path is missing on purpose: the entry must be left out of the lists returned below but
    // survive in the file.
    const Failure away{"/nowhere", "y", Kind::protected_, "Away"};
    Uninstall::saveFailures({other, away, {b, "old", Kind::other, "Mine"}});

    // The first argument names paths whose entries go, the second the entries to put in. The new
    // entry for b replaces the old one even though b is not named for removal, and the gone entry
    // for c is not kept.
    std::optional<std::vector<Failure>> now =
        Uninstall::changeFailures({}, {{b, "new", Kind::permission, "Mine"}, {c, "gone", Kind::gone, "Mine"}});
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, (std::vector<Failure>{other, {b, "new", Kind::permission, "Mine"}}));

    // c has no entry by now, and naming it does no harm.
    now = Uninstall::changeFailures({b, c}, {});
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, std::vector<Failure>{other});
    // Reads the document directly, since the returned list cannot show whether the hidden entry is
    // still there.
    std::optional<std::vector<Failure>> stored = VantorStore::readDocument<std::vector<Failure>>(failuresFile());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (std::vector<Failure>{other, away})) << "another writer's entry stays even while its path is away";

    // With a file that is not JSON there is nothing to merge into, so the change starts from an
    // empty list and ends with its own single entry.
    UninstallFixture::file(failuresFile(), "not json");
    now = Uninstall::changeFailures({}, {{c, "r", Kind::other, "Mine"}});
    ASSERT_TRUE(now);
    EXPECT_EQ(now->size(), 1u);
    bool setAside = false;
    for (const fs::directory_entry& e : fs::directory_iterator(failuresFile().parent_path()))
        if (e.path().filename().string().rfind("uninstall-leftovers.json.bad-", 0) == 0) setAside = true;
    EXPECT_TRUE(setAside);
}

TEST(UninstallFailures, ClassifiesErrorsAndTellsWhenARetryMaySucceed) {
    // EACCES and EPERM count as protected below .var/app and as permission elsewhere. The place
    // alone decides nothing: ENOENT in the same folder is other, and so is an error without a
    // code.
    const struct {
        int code;
        std::string path;
        Kind kind;
    } cases[] = {
        {EACCES, "/home/u/.var/app/org.x.Y/data", Kind::protected_},
        {EPERM, "/home/u/.var/app/org.x.Y", Kind::protected_},
        {EACCES, "/home/u/.config/x", Kind::permission},
        {ENOENT, "/home/u/.var/app/org.x.Y", Kind::other},
        {0, "/home/u/.config/x", Kind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uninstall::failureKind(Uninstall::Error("e", c.code), c.path), c.kind) << c.code << " " << c.path;

    UninstallFixture fx;
    const fs::path box = fx.home() / ".var/app/org.x.Y";
    fs::create_directories(box / "data");
    // For a protected entry the path itself is probed, so a missing one counts as not accessible.
    // For a permission entry the same missing path gives true.
    EXPECT_TRUE(Uninstall::canAccess({box.string(), "", Kind::protected_, "Y"}));
    EXPECT_FALSE(Uninstall::canAccess({(box / "missing").string(), "", Kind::protected_, "Y"}));
    EXPECT_TRUE(Uninstall::canAccess({(box / "missing").string(), "", Kind::permission, "Y"}));
}

TEST(UninstallFailures, RetriesListedAppsAndSafeLeftoversOnly) {
    UninstallFixture fx;
    const std::string app = UninstallFixture::file(fx.home() / "Applications/Tool.AppImage");
    // The file has 3 * 1048576 bytes, which gives the log line its 3 MB. The one byte of the app
    // does not change the rounded figure.
    const std::string leftover = UninstallFixture::file(fx.config() + "/org.example.Tool/x", std::string(3 * 1048576, 'x'));
    // It lies under the fixture's root but outside its home, and no listed root covers it, so a
    // retry must refuse it although it was recorded as a failure.
    const std::string loose = UninstallFixture::file(fx.root() / "usr/local/bin/tool");
    const std::vector<Failure> failures{
        {app, "Permission denied", Kind::permission, "Tool"},
        {fx.config() + "/org.example.Tool", "Permission denied", Kind::permission, "Tool"},
        {loose, "other", Kind::other, "Loose"},
        {fx.config() + "/gone", "other", Kind::other, "Gone"},
    };
    const Uninstall::Result result = Uninstall::retry(failures, false, fx.homePath(), true, {}, {"~/Applications"},
                                                      fx.sources());
    EXPECT_EQ(result.trashed, (Strings{app, fx.config() + "/org.example.Tool"}));
    EXPECT_EQ(result.errors, Strings{loose + ": refused (outside home or a link)"});
    // The path that no longer exists yields neither an error nor a failure. The loose file comes
    // back with its kind changed from other to refused, a kind that saveFailures does not keep.
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].kind, Kind::refused);
    EXPECT_EQ(result.failures[0].app, "Loose");
    EXPECT_TRUE(fs::exists(loose));
    const auto log = VantorStore::recentActions(1);
    ASSERT_EQ(log.size(), 1u);
    // Names are sorted and given once each: Tool appears in two failures but once here, and Gone
    // is named though nothing of it was left to remove.
    EXPECT_EQ(log[0].name, "Gone, Loose, Tool");
    EXPECT_EQ(log[0].detail, "3 MB · 2 item(s) to the Trash · retry · 1 error(s)");

    // Nothing left to remove: no line.
    EXPECT_TRUE(Uninstall::retry({failures[3]}, false, fx.homePath(), true, {}, {"~/Applications"}, fx.sources())
                    .trashed.empty());
    // Up to five lines are asked for, so a second one written by the empty retry would show.
    EXPECT_EQ(VantorStore::recentActions(5).size(), 1u);
}

TEST(UninstallSuggestions, AreFiledPendingAndReadBack) {
    const Uninstall::App app{"Tool", "/opt/Tool", std::string("org.x.Tool"), {}, {}, {}, false};
    const UninstallSuggestion first = UninstallSuggestion::make("too big", app);
    const UninstallSuggestion second = UninstallSuggestion::make("again", app);
    // Both suggestions are for the same app, so the identifier cannot depend on the app alone. If
    // they were equal, the second would overwrite or hide the first.
    EXPECT_NE(first.id, second.id);
    const std::string json = Json::toJson(first, Json::Form::store).value();
    EXPECT_NE(json.find(R"("status":"pending")"), std::string::npos);
    EXPECT_NE(json.find(R"("removed":false)"), std::string::npos);
    // Fields without a value are left out of the stored form altogether, while removed is written
    // even when false.
    EXPECT_EQ(json.find("deleted"), std::string::npos);
    EXPECT_EQ(json.find("answeredAt"), std::string::npos);
    EXPECT_FALSE(Json::fromJson<UninstallSuggestion>(
        R"({"id":"A","created":"2026-12-01T10:00:00Z","reason":"","appPath":"/a","appName":"a","status":"pending","removed":false})",
        Json::Form::store));

    VantorStore::addUninstall(first);
    VantorStore::addUninstall(second);
    // The count holds only if the store had no pending suggestions when the test began.
    EXPECT_EQ(VantorStore::pendingUninstalls().size(), 2u);
    // The copy keeps the identifier, by which the stored suggestion is found and replaced. It then
    // no longer counts as pending but can still be read.
    UninstallSuggestion answered = first;
    answered.status = "answered";
    answered.removed = true;
    answered.deleted = false;
    answered.answeredAt = Clock::now();
    VantorStore::resolveUninstall(answered);
    EXPECT_EQ(VantorStore::pendingUninstalls().size(), 1u);
    EXPECT_EQ(VantorStore::uninstall(first.id)->status, "answered");
    // An identifier with path parts finds nothing, even when it ends in a valid one, so a lookup
    // cannot lead out of the suggestions' folder.
    EXPECT_FALSE(VantorStore::uninstall("../" + first.id));
    EXPECT_FALSE(VantorStore::uninstall(".."));
}

}  // namespace
}  // namespace uninstallFailuresTest
