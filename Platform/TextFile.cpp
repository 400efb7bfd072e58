/*
 * Cuts text into pieces without copying: trimming and splitting return views into the caller's
 * characters, so that text must outlive them. The two file readers fetch the whole file first,
 * trim it, and return a string or number of their own, so nothing they give back points into the
 * buffer they read.
 */
#include "Platform/TextFile.hpp"

#include "Platform/Files.hpp"

namespace TextFile {

std::string_view trimmed(std::string_view text, std::string_view cut) {
    size_t first = text.find_first_not_of(cut);
    // Text made up only of cut characters has no first kept one; leaving here keeps npos out of
    // the length sum below.
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(cut);
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> words(std::string_view text, std::string_view at) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = text.find_first_not_of(at, i);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(at, start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // In "a\n\nb" the second search finds a newline at start itself (2), so the empty line is
        // dropped.
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string_view afterFirstLine(std::string_view text) {
    size_t end = text.find('\n');
    return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

std::optional<std::string> readTrimmed(const std::filesystem::path& file, std::string_view cut) {
    auto text = Files::read(file);
    if (!text) return std::nullopt;
    return std::string(trimmed(*text, cut));
}

std::optional<long long> readWholeNumber(const std::filesystem::path& file, std::string_view cut) {
    auto text = Files::read(file);
    if (!text) return std::nullopt;
    return wholeNumber<long long>(trimmed(*text, cut));
}

}  // namespace TextFile
