#pragma once
// The disk benchmarks' tree (DuBenchTree.hpp) on a file system of its own: an ext4 image
// file, made once under $TMPDIR (or /tmp) as tavrin-du-bench.img (12 GiB, sparse) and kept
// for later runs, loop-mounted on a folder of its own while the benchmark runs and
// unmounted at its end. Mounting needs root.

#include "DuBenchTree.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace duBench {

// Runs a program found on PATH to its end, its output thrown away; whether it exited with 0.
inline bool ranWell(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        if (::waitpid(pid, &status, 0) != pid) status = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return status == 0;
}

class LoopMountedTree {
public:
    LoopMountedTree() {
        if (::geteuid() != 0) {
            why_ = "mounting the image needs root";
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp && *tmp ? tmp : "/tmp";
        const std::string image = folder + "/tavrin-du-bench.img";
        std::string mountPoint = folder + "/tavrin-du-bench-mount-XXXXXX";
        if (!::mkdtemp(mountPoint.data())) {
            why_ = "no folder to mount the image on";
            return;
        }
        mountPoint_ = mountPoint;
        // A missing or damaged image is made anew.
        for (int attempt = 0; attempt < 2 && !mounted_; ++attempt) {
            if (attempt > 0 || !fs::exists(image)) {
                if (!makeImage(image)) {
                    why_ = "mkfs.ext4 could not make " + image;
                    return;
                }
            }
            mounted_ = ranWell({"mount", "-o", "loop", image, mountPoint_});
        }
        if (!mounted_) {
            why_ = "mount -o loop " + image + " failed";
            return;
        }
        makeDuBenchTree(mountPoint_ + "/tree");
        tree_ = mountPoint_ + "/tree";
    }

    ~LoopMountedTree() {
        if (mounted_) ranWell({"umount", mountPoint_});
        if (!mountPoint_.empty()) ::rmdir(mountPoint_.c_str());
    }

    LoopMountedTree(const LoopMountedTree&) = delete;
    LoopMountedTree& operator=(const LoopMountedTree&) = delete;

    // The tree, or none with the reason in why().
    const std::optional<std::string>& tree() const { return tree_; }
    const std::string& why() const { return why_; }

private:
    static bool makeImage(const std::string& image) {
        std::error_code ignored;
        fs::remove(image, ignored);
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool sized = ::ftruncate(fd, 12LL << 30) == 0;
        ::close(fd);
        return sized && ranWell({"mkfs.ext4", "-q", "-F", image});
    }

    std::string mountPoint_;
    bool mounted_ = false;
    std::optional<std::string> tree_;
    std::string why_;
};

// The tree on the loop-mounted image, mounted on first use and unmounted when the
// benchmark program ends.
inline const LoopMountedTree& loopMountedTree() {
    static const LoopMountedTree mounted;
    return mounted;
}

}  // namespace duBench

using duBench::loopMountedTree;
