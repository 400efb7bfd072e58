/*
 * Works out how far a requested quit has got and applies the machine's answer to the book. The
 * ignored mark set by an answer is what a caller later hands to phase.
 */
#include "RemoteCore/Wire/QuitBook.hpp"

#include <algorithm>

namespace QuitBook {

QuitPhase phase(Date askedAt, bool running, bool ignored, Date now) {
    if (!running) return QuitPhase::closed;
    // At exactly 10 seconds the app already counts as waiting.
    if (ignored || now - askedAt >= grace) return QuitPhase::waiting;
    return QuitPhase::closing;
}

bool apply(const RemoteResult& result, Book& book) {
    if (!result.bundlePath) return false;
    auto matches = [&](const Book::value_type& entry) { return entry.second.app.bundlePath == *result.bundlePath; };
    if (std::none_of(book.begin(), book.end(), matches)) return false;
    if (result.ok) return true;
    if (result.ignored.value_or(false)) {
        for (auto& entry : book) {
            if (matches(entry)) entry.second.ignored = true;
        }
    } else {
        std::erase_if(book, matches);
    }
    return true;
}

}  // namespace QuitBook
