#include "VantorCore/Text/PathComponents.hpp"

namespace Text {

std::vector<std::string_view> pathComponents(std::string_view path, bool keepEmpty) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (keepEmpty || end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace Text
