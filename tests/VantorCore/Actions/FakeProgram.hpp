#pragma once
// Writes a small shell script that stands in for an outside program.

#include <filesystem>
#include <fstream>
#include <string>

// `folder`/`name` holding "#!/bin/sh" and `body`, executable; its path.
inline std::string fakeProgram(const std::filesystem::path& folder, const std::string& name, const std::string& body) {
    std::filesystem::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    return file.string();
}
