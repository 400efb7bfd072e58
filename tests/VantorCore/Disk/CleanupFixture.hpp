#pragma once
// A scratch home for the cleanup finders: HOME, the XDG folders and TMPDIR point into a
// fresh folder, and a canary folder beside the home must survive whatever a test removes.
// Files are made with a given age (seconds before now).

#include "TestFolder.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>

class CleanupFixture {
public:
    CleanupFixture() {
        namespace fs = std::filesystem;
        fs::create_directories(home());
        fs::create_directories(canary());
        std::ofstream(canary() / "keep") << "canary";
        ::setenv("HOME", home().c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR"})
            ::unsetenv(name);
    }

    std::filesystem::path root() const { return folder_.path(); }
    std::filesystem::path home() const { return folder_.path() / "home"; }
    std::filesystem::path canary() const { return folder_.path() / "canary"; }

    // A user temporary folder (0700) inside the scratch tree, set as TMPDIR.
    std::filesystem::path makeTemporaryFolder() const {
        const std::filesystem::path folder = folder_.path() / "tmp-user";
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        ::setenv("TMPDIR", folder.c_str(), 1);
        return folder;
    }

    // `path` (folders above made) holding `text`, last changed `age` seconds ago.
    static std::string file(const std::filesystem::path& path, double age = 0, const std::string& text = "x") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        setAge(path, age);
        return path.string();
    }

    static std::string folder(const std::filesystem::path& path, double age = 0) {
        std::filesystem::create_directories(path);
        setAge(path, age);
        return path.string();
    }

    // Sets the modification time of `path` itself (a link is not followed).
    static void setAge(const std::filesystem::path& path, double age) {
        const double when = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - age;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    static constexpr double day = 86400;

private:
    TestFolder folder_;
};
