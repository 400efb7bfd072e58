#pragma once
// A scratch machine for the uninstaller: a home with its XDG folders unset (so they lie in
// the home), a folder of desktop entries, a fake `flatpak` that lists what the test says
// and records what it is asked, and helpers that make app folders, AppImages and
// leftovers.

#include "VantorCore/Relocation/Uninstall.hpp"

#include "TestFolder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class UninstallFixture {
public:
    UninstallFixture() {
        namespace fs = std::filesystem;
        fs::create_directories(home());
        fs::create_directories(entries());
        fs::create_directories(bin());
        home_ = fs::canonical(home()).string();
        ::setenv("HOME", home_.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            ::unsetenv(name);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        flatpakList("");
    }

    std::filesystem::path root() const { return folder_.path(); }
    std::filesystem::path home() const { return folder_.path() / "home"; }
    const std::string& homePath() const { return home_; }
    std::filesystem::path entries() const { return folder_.path() / "share/applications"; }
    std::filesystem::path bin() const { return folder_.path() / "bin"; }
    std::filesystem::path flatpakCalls() const { return folder_.path() / "flatpak-calls"; }

    // The listing's sources: the fixture's desktop entries, the fake flatpak.
    Uninstall::Sources sources() const {
        Uninstall::Sources s;
        s.applicationFolders = std::vector<std::string>{entries().string()};
        s.flatpak = (bin() / "flatpak").string();
        return s;
    }

    // The fake flatpak: `list` prints `rows` (tab-separated lines), `uninstall` records
    // its arguments and removes the user's app folder, failing for an id named "Stuck".
    void flatpakList(const std::string& rows) const {
        script(bin() / "flatpak", "#!/bin/sh\n"
                                  "echo \"$@\" >> '" + flatpakCalls().string() + "'\n"
                                  "case \"$1\" in\n"
                                  "list) printf '%s' '" + rows + "' ;;\n"
                                  "uninstall) for id; do :; done\n"
                                  "  [ \"$id\" = Stuck ] && { echo; echo 'error: Stuck is stuck' >&2; exit 1; }\n"
                                  "  rm -rf \"$HOME/.local/share/flatpak/app/$id\" ;;\n"
                                  "esac\n");
    }

    static void script(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0755);
    }

    // A file with `text` (its folders made).
    static std::string file(const std::filesystem::path& path, const std::string& text = "x") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }

    // An app folder holding a program named like it.
    static std::string appFolder(const std::filesystem::path& path) {
        script(path / path.filename(), "#!/bin/sh\n");
        return path.string();
    }

    // A desktop entry `id`.desktop starting `program`.
    void entry(const std::string& id, const std::string& name, const std::string& program) const {
        file(entries() / (id + ".desktop"), "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program + "\n");
    }

    std::string config() const { return home_ + "/.config"; }
    std::string cache() const { return home_ + "/.cache"; }
    std::string data() const { return home_ + "/.local/share"; }
    std::string state() const { return home_ + "/.local/state"; }
    std::string trashFiles() const { return data() + "/Trash/files"; }

private:
    TestFolder folder_;
    std::string home_;
};
