/*
 * Compares a fresh stat of both history files with the one remembered from the previous call.
 */
#include "Tavrin_Kelvane/Queue/HistoryWatch.hpp"

#include "VantorCore/Queue/JobQueue.hpp"

#include <sys/stat.h>

HistoryWatch::HistoryWatch(std::filesystem::path dataDirectory)
    : files_{JobQueue::historyURL(dataDirectory), JobQueue::weekHistoryURL(dataDirectory)} {}

HistoryWatch::Seen HistoryWatch::look(const std::filesystem::path& file) {
    struct stat status {};
    // A failed stat counts as an absent file, so one that stays absent is no change.
    if (::stat(file.c_str(), &status) != 0) return {};
    return {true, status.st_ino, status.st_size,
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool HistoryWatch::changed() {
    bool changed = !looked_;
    // Does not stop at the first difference: a file left unrecorded would be reported again next
    // time.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const Seen now = look(files_[i]);
        if (!(now == seen_[i])) changed = true;
        seen_[i] = now;
    }
    looked_ = true;
    return changed;
}
