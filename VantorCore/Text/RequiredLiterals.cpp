#include "VantorCore/Text/RequiredLiterals.hpp"

#include <cstring>

namespace Text {
namespace {

// The code point that ends `run`, dropped.
void dropLastCharacter(std::string& run) {
    while (!run.empty() && (static_cast<unsigned char>(run.back()) & 0xC0) == 0x80) run.pop_back();
    if (!run.empty()) run.pop_back();
}

// The longest run of literal characters that every match of `branch` holds; nothing when
// the branch is not plain.
std::optional<std::string> branchLiteral(std::string_view branch) {
    std::string best, run;
    auto endRun = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    for (std::size_t i = 0; i < branch.size(); ++i) {
        const char c = branch[i];
        switch (c) {
        case '\\':
        case '(':
        case ')':
        case '{':
        case '#':
            return std::nullopt;
        case '[': {
            // A class: one character of a set, so it ends the run. Nested sets and
            // escapes inside it are not read.
            std::size_t j = i + 1;
            if (j < branch.size() && branch[j] == '^') ++j;
            if (j < branch.size() && branch[j] == ']') return std::nullopt;
            while (j < branch.size() && branch[j] != ']') {
                if (branch[j] == '[' || branch[j] == '\\') return std::nullopt;
                ++j;
            }
            if (j >= branch.size()) return std::nullopt;
            endRun();
            i = j;
            break;
        }
        case '.':
        case '^':
        case '$':
            endRun();
            break;
        case '*':
        case '?':
            // The character before may be absent.
            dropLastCharacter(run);
            endRun();
            break;
        case '+':
            // Present at least once, perhaps repeated: what follows is no longer next to it.
            endRun();
            break;
        default:
            run += c;
        }
        // A lazy or possessive quantifier's mark changes nothing of the above.
        if ((c == '*' || c == '?' || c == '+') && i + 1 < branch.size() && (branch[i + 1] == '?' || branch[i + 1] == '+'))
            ++i;
    }
    endRun();
    if (best.empty()) return std::nullopt;
    // A character the engine reads in place of an ill-formed byte cannot be looked for as bytes.
    if (best.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
    return best;
}

}  // namespace

std::optional<std::vector<std::string>> requiredLiterals(std::string_view pattern) {
    std::vector<std::string> out;
    std::size_t start = 0;
    bool inClass = false;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size()) {
            const char c = pattern[i];
            if (c == '\\') return std::nullopt;
            if (c == '[') inClass = true;
            else if (c == ']') inClass = false;
            if (c != '|' || inClass) continue;
        }
        std::optional<std::string> literal = branchLiteral(pattern.substr(start, i - start));
        if (!literal) return std::nullopt;
        out.push_back(std::move(*literal));
        start = i + 1;
    }
    return out;
}

bool holdsAny(std::string_view text, const std::vector<std::string>& literals) {
    for (const std::string& literal : literals)
        if (::memmem(text.data(), text.size(), literal.data(), literal.size())) return true;
    return false;
}

}  // namespace Text
