#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace requestFoldersTest {
namespace {

namespace fs = std::filesystem;
using VantorStore::RemoteAnswer;
using VantorStore::RequestQueue;
using VantorStore::ScanRequest;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

QuitSuggestion suggestionAt(double created) {
    QuitSuggestion s = QuitSuggestion::make("ai", "memory is short", {QuitSuggestion::Item{"Mail", "/Applications/Mail.app", std::nullopt, 77, 12.5, 1u << 30}});
    s.created = at(created);
    return s;
}

std::vector<std::string> ids(const std::vector<QuitSuggestion>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

TEST(RequestFolders, PendingListsOnlyDecodableJsonFilesOldestFirst) {
    TestFolder dir;
    RequestQueue queue{dir / "suggestions"};
    QuitSuggestion newer = suggestionAt(1700000010), older = suggestionAt(1700000000);
    newer.id = "00000000-0000-4000-8000-000000000000";  // sorts first by name, yet is newer
    queue.add(newer);
    queue.add(older);
    ASSERT_TRUE(Files::writeAtomically(queue.pending() / "damaged.json", "{\"id\":"));
    ASSERT_TRUE(Files::writeAtomically(queue.pending() / "note.txt", "{}"));
    // A copy under another name would answer the request it names and stay pending itself.
    fs::copy_file(*queue.pendingFile(older.id), queue.pending() / "copy.json");
    EXPECT_EQ(ids(queue.listPending<QuitSuggestion>()), (std::vector<std::string>{older.id, newer.id}));
    EXPECT_TRUE(RequestQueue{dir / "nothing"}.listPending<QuitSuggestion>().empty());
}

TEST(RequestFolders, AnsweringMovesTheRequestAndTheAnsweredCopyWins) {
    TestFolder dir;
    RequestQueue queue{dir / "suggestions"};
    QuitSuggestion s = suggestionAt(1700000000);
    queue.add(s);
    auto pending = queue.find<QuitSuggestion>(s.id);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->status, "pending");

    QuitSuggestion answered = s;
    answered.status = "answered";
    answered.quit = {"/Applications/Mail.app"};
    answered.answeredAt = at(1700000100);
    // A crash between the two steps leaves both files; the answer still wins.
    writeJSON(answered, *queue.doneFile(s.id));
    EXPECT_EQ(queue.find<QuitSuggestion>(s.id), answered);

    queue.resolve(answered);
    EXPECT_FALSE(Files::exists(*queue.pendingFile(s.id)));
    EXPECT_TRUE(queue.listPending<QuitSuggestion>().empty());
    EXPECT_EQ(queue.find<QuitSuggestion>(s.id), answered);
    EXPECT_FALSE(queue.find<QuitSuggestion>("11111111-1111-4111-8111-111111111111"));

    // Answering an id that was never pending still files the answer.
    QuitSuggestion stray = suggestionAt(1700000000);
    queue.resolve(stray);
    EXPECT_TRUE(queue.find<QuitSuggestion>(stray.id));
}

TEST(RequestFolders, IdsThatAreNotPlainFileNamesFindAndFileNothing) {
    TestFolder dir;
    RequestQueue queue{dir / "q" / "suggestions"};
    ASSERT_TRUE(Files::createDirectories(dir / "q"));
    writeJSON(suggestionAt(1), dir / "q" / "outside.json");
    // An id of dots alone is no request's name, however many there are.
    const std::vector<std::string> badIds{"",    ".",         "..", "...", "....", "../outside", "../../q/outside",
                                          "a/b", std::string("a\0b", 3)};
    for (const std::string& id : badIds) {
        EXPECT_FALSE(VantorStore::isPlainId(id));
        QuitSuggestion s = suggestionAt(1);
        s.id = id;
        queue.add(s);
        queue.resolve(s);
        EXPECT_FALSE(queue.find<QuitSuggestion>(id));
        VantorStore::finishScan(queue, id, "{}");
        EXPECT_FALSE(VantorStore::scanResult(queue, id));
    }
    EXPECT_FALSE(Files::exists(queue.root));
    EXPECT_TRUE(VantorStore::isPlainId("..x"));
}

TEST(RequestFolders, ScansKeepTheirResultText) {
    TestFolder dir;
    RequestQueue scans{dir / "scans"};
    ScanRequest request = ScanRequest::make(std::nullopt, "/home/u/Projects");
    scans.add(request);
    auto pending = scans.listPending<ScanRequest>();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, request.id);
    EXPECT_EQ(pending[0].path, "/home/u/Projects");
    EXPECT_FALSE(pending[0].volumePath);
    EXPECT_EQ(pending[0].created, std::chrono::floor<std::chrono::seconds>(request.created));
    EXPECT_EQ(request.id.size(), 36u);
    EXPECT_EQ(request.id, [&] { std::string up = request.id; std::transform(up.begin(), up.end(), up.begin(), ::toupper); return up; }());

    VantorStore::finishScan(scans, request.id, R"({"error":"not now"})");
    EXPECT_EQ(VantorStore::scanResult(scans, request.id), R"({"error":"not now"})");
    EXPECT_TRUE(scans.listPending<ScanRequest>().empty());
    // A result for an id that was never pending is still stored.
    VantorStore::finishScan(scans, "ABC", "x");
    EXPECT_EQ(VantorStore::scanResult(scans, "ABC"), "x");
    EXPECT_FALSE(VantorStore::scanResult(scans, "missing"));
}

TEST(RemoteAnswers, AddingDropsOldAnswersAndEarlierAnswersAboutTheSameItem) {
    TestFolder dir;
    fs::path file = dir / "suggestions/remote-answers.json";
    double t = 1700000000;
    VantorStore::addRemoteAnswer(RemoteAnswer{"S", "/A.app", true, at(t - 200)}, file);
    VantorStore::addRemoteAnswer(RemoteAnswer{"S", "/B.app", true, at(t - 60)}, file);
    VantorStore::addRemoteAnswer(RemoteAnswer{"S", "/C.app", true, at(t - 30)}, file);
    VantorStore::addRemoteAnswer(RemoteAnswer{"S", "/C.app", false, at(t)}, file);
    auto stored = VantorStore::readDocument<std::vector<RemoteAnswer>>(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (std::vector<RemoteAnswer>{{"S", "/B.app", true, at(t - 60)}, {"S", "/C.app", false, at(t)}}));
}

TEST(RemoteAnswers, TakingReturnsFreshAnswersOnceAndRemovesTheFile) {
    TestFolder dir;
    fs::path file = dir / "remote-answers.json";
    double t = 1700000000;
    writeJSON(std::vector<RemoteAnswer>{{"S", "/A.app", true, at(t - 121)}, {"S", "/B.app", false, at(t - 119)}}, file);
    auto taken = VantorStore::takeRemoteAnswers(at(t), file);
    EXPECT_EQ(taken, (std::vector<RemoteAnswer>{{"S", "/B.app", false, at(t - 119)}}));
    EXPECT_FALSE(Files::exists(file));
    EXPECT_TRUE(VantorStore::takeRemoteAnswers(at(t), file).empty());
}

TEST(RemoteAnswers, ADamagedFileIsSetAsideBeforeItIsRewritten) {
    TestFolder dir;
    fs::path file = dir / "remote-answers.json";
    ASSERT_TRUE(Files::writeAtomically(file, "[{\"id\":"));
    auto logged = VantorStore::recentActions(1 << 20).size();
    VantorStore::addRemoteAnswer(RemoteAnswer{"S", "/A.app", true, Clock::now()}, file);
    EXPECT_EQ(VantorStore::readDocument<std::vector<RemoteAnswer>>(file)->size(), 1u);
    int setAside = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path().filename().string().rfind("remote-answers.json.bad-", 0) == 0) {
            ++setAside;
            EXPECT_EQ(Files::read(e.path()), "[{\"id\":");
        }
    }
    EXPECT_EQ(setAside, 1);
    auto log = VantorStore::recentActions(1 << 20);
    ASSERT_EQ(log.size(), logged + 1);
    EXPECT_EQ(log[0].kind, "document_set_aside");
}

TEST(RemoteAnswers, NoAnswerIsLostBetweenAnAddingAndATakingProcess) {
    TestFolder dir;
    fs::path file = dir / "remote-answers.json";
    constexpr int adders = 4, perAdder = 60;
    std::vector<ChildGuard> children;
    for (int a = 0; a < adders; ++a) {
        children.push_back(startChild([&, a] {
            for (int i = 0; i < perAdder; ++i) {
                VantorStore::addRemoteAnswer(RemoteAnswer{"S" + std::to_string(a), "/" + std::to_string(i), true, Clock::now()}, file);
            }
            return 0;
        }));
    }
    size_t taken = 0;
    for (int round = 0; round < 400; ++round) taken += VantorStore::takeRemoteAnswers(Clock::now(), file).size();
    for (pid_t c : children) ASSERT_EQ(waitChild(c), 0);
    taken += VantorStore::takeRemoteAnswers(Clock::now(), file).size();
    EXPECT_EQ(taken, static_cast<size_t>(adders * perAdder));
}

TEST(RequestFolders, TheMarkerAllowsUserFoldersWhileItExists) {
    TestFolder dir;
    EXPECT_FALSE(VantorStore::scanUserFolders(dir.path()));
    VantorStore::setScanUserFolders(dir.path(), false);
    EXPECT_FALSE(Files::exists(dir / "cleanup-user-folders"));
    VantorStore::setScanUserFolders(dir.path(), true);
    VantorStore::setScanUserFolders(dir.path(), true);
    EXPECT_TRUE(VantorStore::scanUserFolders(dir.path()));
    EXPECT_TRUE(VantorStore::readDocument<Date>(dir / "cleanup-user-folders"));
    VantorStore::setScanUserFolders(dir.path(), false);
    EXPECT_FALSE(VantorStore::scanUserFolders(dir.path()));
}

TEST(RequestFolders, TheNamedQueuesLiveInTheDataDirectory) {
    QuitSuggestion s = suggestionAt(1700000000);
    VantorStore::addSuggestion(s);
    EXPECT_TRUE(Files::exists(VantorStore::directory() / "suggestions/pending" / (s.id + ".json")));
    EXPECT_EQ(VantorStore::pendingDir(), VantorStore::directory() / "suggestions/pending");
    EXPECT_EQ(VantorStore::remoteAnswersURL(), VantorStore::directory() / "suggestions/remote-answers.json");
    EXPECT_EQ(ids(VantorStore::pendingSuggestions()), std::vector<std::string>{s.id});
    s.status = "expired";
    VantorStore::resolve(s);
    EXPECT_EQ(VantorStore::suggestion(s.id)->status, "expired");
    EXPECT_TRUE(VantorStore::pendingSuggestions().empty());

    ScanRequest scan = ScanRequest::make("/");
    VantorStore::addScan(scan);
    EXPECT_EQ(VantorStore::pendingScans().size(), 1u);
    VantorStore::finishScan(scan.id, "{}");
    EXPECT_EQ(VantorStore::scanResult(scan.id), "{}");
}

}  // namespace

}  // namespace requestFoldersTest
