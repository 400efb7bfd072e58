#include "VantorCore/Actions/FolderSize.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

std::optional<std::int64_t> folderSizeWithDu(const std::string& path, double timeout) {
    return folderSizeWithDu(path, timeout, duProgram);
}

std::optional<std::int64_t> folderSizeWithDu(const std::string& path, double timeout, const std::string& program) {
    // "--" keeps a path that begins with "-" from being read as an option.
    Bounded::Result run = Bounded::run(program, {"-sk", "--", path}, timeout);
    if (run.pid == 0 || run.timedOut) return std::nullopt;
    // "<KiB>\t<path>\n": the first piece between tabs is the number.
    std::string text = Utf8::repaired(run.output);
    std::vector<std::string_view> pieces = TextFile::words(text, "\t");
    if (pieces.empty()) return std::nullopt;
    return TextFile::wholeNumber<std::int64_t>(pieces.front());
}
