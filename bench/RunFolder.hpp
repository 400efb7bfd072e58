#pragma once
// A folder for the files one benchmark run makes, under $TMPDIR (or /tmp) and named with
// the run's pid, removed with everything in it when the object ends. A fixture made once
// per run holds one as a member, so the folder goes when the fixture itself is destroyed
// at exit; cleaning up from an atexit handler would instead run after the fixture's
// destruction and read its paths from freed memory.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchtools {

class RunFolder {
public:
    explicit RunFolder(const std::string& prefix) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / (prefix + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace benchtools
