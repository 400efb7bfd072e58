#include "VantorCore/Text/EnvironmentFile.hpp"

#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

namespace EnvironmentFile {

std::string unquoted(std::string_view v) {
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        std::string_view inner = v.substr(1, v.size() - 2);
        for (size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            out += inner[i];
        }
        return out;
    }
    return std::string(v);
}

std::optional<std::string> value(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    for (std::string_view line : TextFile::lines(text)) {
        line = TextFile::trimmed(line);
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=') continue;
        found = Utf8::repaired(unquoted(TextFile::trimmed(line.substr(key.size() + 1))));
    }
    return found;
}

}  // namespace EnvironmentFile
