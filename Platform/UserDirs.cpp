/*
 * Scans the text line by line for one assignment, then turns its quoted value into a normalized
 * path. The parsing works only on the text and home folder it is given; a thin wrapper reads the
 * real file and supplies both.
 */
#include "Platform/UserDirs.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"

namespace UserDirs {

std::optional<std::filesystem::path> folderIn(std::string_view text, std::string_view name,
                                              const std::filesystem::path& home) {
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::optional<std::string> value;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.rfind(key, 0) != 0) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
            // A malformed line also clears a good value found earlier, so the last line of the
            // name decides even when it gives no folder.
            value.reset();
            continue;
        }
        value = std::string(line.substr(1, line.size() - 2));  // the last line of the name wins
    }
    if (!value) return std::nullopt;
    std::filesystem::path folder;
    if (value->rfind("$HOME/", 0) == 0) {
        folder = home / value->substr(6);
    } else if (!value->empty() && value->front() == '/') {
        folder = *value;
    } else {
        return std::nullopt;
    }
    folder = folder.lexically_normal();
    // A trailing slash leaves an empty last component. Dropping it turns "$HOME/" into the home
    // folder itself, with home as /home/u, so the next check refuses it.
    if (folder.has_filename() == false) folder = folder.parent_path();
    // Escapes are not decoded here, so a value holding a backslash is refused and not taken
    // literally.
    if (folder == home.lexically_normal() || value->find('\\') != std::string::npos) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> folder(std::string_view name) {
    const auto text = Files::read(Paths::configHome() / "user-dirs.dirs");
    if (!text) return std::nullopt;
    return folderIn(*text, name, Paths::home());
}

}  // namespace UserDirs
