#include "VantorCore/Assistant/ProjectFolderName.hpp"

#include "VantorCore/Text/Graphemes.hpp"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

namespace projectFolderNameFile {
namespace {

// The folder with its links resolved; as written, without "." and ".." steps or a closing
// "/", when it cannot be resolved (it is gone, or a step cannot be read).
std::string resolved(const std::string& folder) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (real) return real.get();
    std::string lexical = std::filesystem::path(folder).lexically_normal().string();
    while (lexical.size() > 1 && lexical.back() == '/') lexical.pop_back();
    return lexical;
}

bool asciiLetterOrDigit(std::string_view cluster) {
    if (cluster.size() != 1) return false;
    const char c = cluster[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace
}  // namespace projectFolderNameFile

std::string projectFolderName(const std::string& folder) {
    using namespace projectFolderNameFile;
    const std::string path = resolved(folder);
    std::string name;
    name.reserve(path.size());
    for (const std::string_view cluster : Text::clusters(path)) name += asciiLetterOrDigit(cluster) ? cluster[0] : '-';
    return name;
}
