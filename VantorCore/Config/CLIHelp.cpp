#include "VantorCore/Config/CLIHelp.hpp"

#include <algorithm>
#include <cstddef>

namespace CLIHelp {

namespace {

bool beginsWith(const std::vector<std::string>& list, std::initializer_list<const char*> words) {
    if (list.size() < words.size()) return false;
    std::size_t index = 0;
    for (const char* word : words)
        if (list[index++] != word) return false;
    return true;
}

}  // namespace

bool wanted(const std::vector<std::string>& arguments) {
    auto end = std::find(arguments.begin(), arguments.end(), "--");
    std::vector<std::string> kept(arguments.begin(), end);
    // After `term send` only the session id's place counts: the rest is the text to type.
    if (beginsWith(kept, {"term", "send"}) && kept.size() > 3) kept.resize(3);
    if (beginsWith(kept, {"term", "external", "send"}) && kept.size() > 4) kept.resize(4);
    return std::any_of(kept.begin(), kept.end(), [](const std::string& word) { return word == "--help" || word == "-h"; });
}

}  // namespace CLIHelp
