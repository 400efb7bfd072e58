#pragma once
// The run's own folder for everything the application would otherwise write in its
// places: a fresh folder, 0700, in $TMPDIR (else /tmp), removed with everything in it when
// the run ends, and when SIGTERM, SIGINT or SIGHUP ends it early.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace Render {

struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A fresh folder, 0700, in `parent`, named PREFIX followed by random letters no other
// process can guess. Throws RenderError when it cannot be made.
std::filesystem::path freshFolder(const std::filesystem::path& parent, const std::string& prefix);

class ScratchRoot {
public:
    // Throws RenderError when the folder cannot be made.
    ScratchRoot();
    ~ScratchRoot();
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int wake_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace Render
