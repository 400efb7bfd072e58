#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace Text {

namespace {

struct UTextClose {
    void operator()(UText* text) const { utext_close(text); }
};

std::unique_ptr<icu::BreakIterator> clusterBreaks(std::string_view text, std::unique_ptr<UText, UTextClose>& utext) {
    UErrorCode status = U_ZERO_ERROR;
    utext.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !utext || !breaks) return nullptr;
    breaks->setText(utext.get(), status);
    if (U_FAILURE(status)) return nullptr;
    return breaks;
}

// The byte offset after the first `limit` clusters of `text`; npos when it has no more
// than `limit` of them, and then `counted` holds how many it has.
std::size_t cutOffset(std::string_view text, std::size_t limit, std::size_t* counted = nullptr) {
    // Plain ASCII without a CR is one cluster per byte: when the bytes up to the cut and the
    // one after it are such, the answer needs no break iterator (the one after, because an
    // accent or a joiner that follows would take the last kept letter into its cluster).
    if (limit > 0) {
        const std::size_t looked = std::min(text.size(), limit + 1);
        bool plain = true;
        for (std::size_t i = 0; plain && i < looked; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            plain = c < 0x80 && c != '\r';
        }
        if (plain) {
            const bool cut = text.size() > limit;
            if (counted != nullptr) *counted = cut ? limit : text.size();
            return cut ? limit : std::string_view::npos;
        }
    }
    std::unique_ptr<UText, UTextClose> utext;
    const std::unique_ptr<icu::BreakIterator> breaks = clusterBreaks(text, utext);
    if (!breaks) return std::string_view::npos;
    std::size_t clusters = 0;
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        if (++clusters == limit) {
            if (counted != nullptr) *counted = clusters;
            // Offsets of a UTF-8 text are byte offsets.
            const auto offset = static_cast<std::size_t>(at);
            return offset < text.size() ? offset : std::string_view::npos;
        }
    }
    if (counted != nullptr) *counted = clusters;
    return std::string_view::npos;
}

}  // namespace

std::string shortened(std::string_view text, std::size_t limit, std::string_view mark) {
    // A cluster takes at least one byte.
    if (text.size() <= limit) return std::string(text);
    if (limit == 0) return std::string(mark);
    const std::size_t offset = cutOffset(text, limit);
    if (offset == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, offset));
    out += mark;
    return out;
}

std::string clipped(std::string_view text, std::size_t limit, std::string_view mark) {
    constexpr std::size_t bytesPerCluster = 8;
    if (text.size() <= limit) return std::string(text);
    const std::size_t cut = cutOffset(text, limit);
    if (cut == std::string_view::npos && text.size() <= limit * bytesPerCluster) return std::string(text);
    const std::size_t keep = mark.empty() ? limit : limit - 1;
    if (keep == 0) return std::string(mark);
    std::size_t end = cutOffset(text, keep);
    if (end == std::string_view::npos) end = text.size();
    if (end > keep * bytesPerCluster) {
        // Back to the last cluster boundary within the bytes, else to a code point's start.
        end = keep * bytesPerCluster;
        const std::vector<std::string_view> kept = clusters(text.substr(0, end));
        std::size_t whole = 0;
        for (std::size_t i = 0; i + 1 < kept.size(); ++i) whole += kept[i].size();
        if (whole > 0) {
            end = whole;
        } else {
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        }
    }
    std::string out(text.substr(0, end));
    out += mark;
    return out;
}

std::string fitted(std::string_view text, std::size_t width) {
    if (text.empty()) return std::string(width, ' ');
    std::size_t clusters = 0;
    const std::size_t offset = cutOffset(text, width, &clusters);
    if (offset != std::string_view::npos) return std::string(text.substr(0, offset));
    std::string out(text);
    if (clusters < width) out.append(width - clusters, ' ');
    return out;
}

std::vector<std::string_view> clusters(std::string_view text) {
    std::vector<std::string_view> found;
    if (text.empty()) return found;
    std::unique_ptr<UText, UTextClose> utext;
    const std::unique_ptr<icu::BreakIterator> breaks = clusterBreaks(text, utext);
    if (!breaks) {
        for (std::size_t i = 0; i < text.size(); ++i) found.push_back(text.substr(i, 1));
        return found;
    }
    std::size_t start = 0;
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        const auto end = static_cast<std::size_t>(at);
        found.push_back(text.substr(start, end - start));
        start = end;
    }
    return found;
}

std::string_view withoutLastCluster(std::string_view text) {
    if (text.empty()) return text;
    std::unique_ptr<UText, UTextClose> utext;
    const std::unique_ptr<icu::BreakIterator> breaks = clusterBreaks(text, utext);
    if (!breaks) return text.substr(0, text.size() - 1);
    breaks->last();
    const int32_t start = breaks->previous();
    return text.substr(0, start == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(start));
}

}  // namespace Text
