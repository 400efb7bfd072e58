#pragma once
// The agents' requests to the owner kept in the data directory: quit suggestions and
// folder scans, the answers given on the paired phone, and the owner's permission to
// search the user folders for cleanup candidates.

#include "VantorCore/Store/QuitSuggestion.hpp"
#include "VantorCore/Store/RequestQueue.hpp"
#include "VantorCore/Store/RequestRecords.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VantorStore {

namespace fs = std::filesystem;

// Quit suggestions ("suggestions").
fs::path pendingDir();
fs::path doneDir();
void addSuggestion(const QuitSuggestion& suggestion);
std::vector<QuitSuggestion> pendingSuggestions();
void resolve(const QuitSuggestion& suggestion);
std::optional<QuitSuggestion> suggestion(std::string_view id);

// Folder scans ("scans"): requests pending, result texts done.
void addScan(const ScanRequest& request);
std::vector<ScanRequest> pendingScans();
void finishScan(std::string_view id, std::string_view json);
std::optional<std::string> scanResult(std::string_view id);
void finishScan(const RequestQueue& scans, std::string_view id, std::string_view json);
std::optional<std::string> scanResult(const RequestQueue& scans, std::string_view id);

// Answers from the paired phone live at most this long and until the application takes them.
inline constexpr double remoteAnswerLifetime = 120;

fs::path remoteAnswersURL();
// Under the answers' lock file: drops answers older than the lifetime (measured from the
// new answer), replaces an earlier answer about the same item, appends the new one.
void addRemoteAnswer(const RemoteAnswer& answer, const fs::path& file);
// Under the same lock: reads and deletes the file and returns, in file order, the
// answers younger than the lifetime at `now`.
std::vector<RemoteAnswer> takeRemoteAnswers(Date now, const fs::path& file);

// The marker "cleanup-user-folders": present while the owner allows the Desktop,
// Documents and Downloads folders to be searched.
bool scanUserFolders();
void setScanUserFolders(bool allowed);
bool scanUserFolders(const fs::path& dataDirectory);
void setScanUserFolders(const fs::path& dataDirectory, bool allowed);

}  // namespace VantorStore
