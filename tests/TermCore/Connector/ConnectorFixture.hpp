#pragma once
// A home folder with one allowed folder ("work") in a fresh temporary folder, a canary
// file outside it and one in ~/.ssh, a PATH with a folder inside "work", and file tools over it.

#include "TermCore/Connector/RemoteFiles.hpp"
#include "TestFolder.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace ConnectorFixture {

namespace fs = std::filesystem;

inline void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline mode_t modeOf(const fs::path& file) {
    struct stat st {};
    ::lstat(file.c_str(), &st);
    return st.st_mode & 07777;
}

// The text of the connector's failure `call` throws; "(no failure)" when it throws none.
inline std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const ClaudeRemote::ConnectorError& e) {
        return e.what();
    }
    return "(no failure)";
}

struct Home {
    TestFolder top;
    fs::path home = fs::canonical(top.path()) / "home";
    fs::path work = home / "work";
    fs::path outside = home / "outside";
    fs::path remote = home / ".local/share/TavrinVantor/remote";
    // On the owner's PATH, with an entry that is not absolute and an empty one beside it.
    fs::path tools = work / "tools/bin";
    fs::path freshTools = work / "fresh-tools/bin";
    std::string searchPath = tools.string() + "::relative/bin:" + freshTools.string();
    static constexpr const char* canaryText = "CANARY-7d1f";

    Home() {
        fs::create_directories(work);
        fs::create_directories(remote);
        put(outside / "canary.txt", canaryText);
        put(home / ".ssh/id_ed25519", canaryText);
    }

    // `commands`: whether the owner lets the assistant run commands.
    RemotePaths paths(std::vector<std::string> folders = {}, bool commands = false) const {
        if (folders.empty()) folders = {work.string()};
        return RemotePaths(folders, home, remote, {home / ".local/share/TavrinVantor", home / ".config/TavrinVantor"},
                           commands, searchPath);
    }
    RemoteFiles files(std::vector<std::string> folders = {}, bool commands = false) const {
        return RemoteFiles(paths(std::move(folders), commands));
    }
    std::string in(const std::string& rest) const { return (work / rest).string(); }
};

}  // namespace ConnectorFixture
