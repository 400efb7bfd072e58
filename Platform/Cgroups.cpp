/*
 * Carries out cgroup operations as plain file system calls under roots the caller passes in. Each
 * cgroup path goes through folder(), which checks it before joining it to the root, so a malformed
 * path throws even from functions that otherwise report failure by their return value. Nothing is
 * cached: a call sees the files as they are at that moment.
 */
#include "Platform/Cgroups.hpp"

#include "Platform/Files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Cgroups {

namespace {

// The error number is a parameter because calls made after the failure, such as close() in
// write(), may change errno.
[[noreturn]] void fail(const std::string& what, const fs::path& file, int error) {
    throw CgroupError(what + " " + file.string() + ": " + std::strerror(error));
}

}  // namespace

bool isV2(const fs::path& cgroupRoot) { return Files::exists(cgroupRoot / "cgroup.controllers"); }

std::optional<std::string> of(const Roots& roots, pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<std::string> text = Files::read(roots.proc / std::to_string(pid) / "cgroup");
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // For "0::/user.slice" this returns "/user.slice". Lines of v1 hierarchies, such as
        // "4:memory:/a", do not match, and a bare "0::" is passed over.
        if (line.rfind("0::", 0) == 0 && line.size() > 3 && line[3] == '/') return line.substr(3);
    }
    return std::nullopt;
}

fs::path folder(const fs::path& cgroupRoot, std::string_view cgroup) {
    const fs::path path(cgroup);
    if (!path.is_absolute()) throw CgroupError("not a cgroup path: " + std::string(cgroup));
    for (const fs::path& part : path.relative_path()) {
        if (part == "." || part == "..") throw CgroupError("not a cgroup path: " + std::string(cgroup));
    }
    // Joining an absolute path would discard cgroupRoot, hence relative_path(): "/a/b" under
    // "/sys/fs/cgroup" becomes "/sys/fs/cgroup/a/b".
    return cgroupRoot / path.relative_path();
}

bool exists(const fs::path& cgroupRoot, std::string_view cgroup) {
    return Files::exists(folder(cgroupRoot, cgroup) / "cgroup.procs");
}

void create(const fs::path& cgroupRoot, std::string_view cgroup) {
    const fs::path dir = folder(cgroupRoot, cgroup);
    // Makes only the last folder of the path; a missing parent is an error.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot make", dir, errno);
}

bool remove(const fs::path& cgroupRoot, std::string_view cgroup) {
    // On a cgroup file system rmdir succeeds although the folder shows the kernel's setting files;
    // in an ordinary folder, files inside block it.
    return ::rmdir(folder(cgroupRoot, cgroup).c_str()) == 0;
}

void write(const fs::path& cgroupRoot, std::string_view cgroup, std::string_view file, std::string_view value) {
    const fs::path path = folder(cgroupRoot, cgroup) / file;
    // Appending: the kernel takes each write as one command; a fixture file keeps them all.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) fail("cannot open", path, errno);
    const std::string line = std::string(value) + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    // Taken before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (written < 0) fail("cannot write", path, error);
    // A short write sets no errno, so EIO stands for it.
    if (static_cast<std::size_t>(written) != line.size()) fail("short write to", path, EIO);
}

void move(const fs::path& cgroupRoot, std::string_view cgroup, pid_t pid) {
    // The kernel reads a 0 in cgroup.procs as the writing process itself, so it must not get
    // through.
    if (pid <= 0) throw CgroupError("not a process: " + std::to_string(pid));
    write(cgroupRoot, cgroup, "cgroup.procs", std::to_string(pid));
}

std::vector<pid_t> processes(const fs::path& cgroupRoot, std::string_view cgroup) {
    std::vector<pid_t> pids;
    std::optional<std::string> text = Files::read(folder(cgroupRoot, cgroup) / "cgroup.procs");
    if (!text) return pids;
    std::istringstream lines(*text);
    for (long pid = 0; lines >> pid;) {
        // The kernel lists a process outside the reader's pid namespace as 0; such entries are
        // dropped.
        if (pid > 0) pids.push_back(static_cast<pid_t>(pid));
    }
    return pids;
}

std::optional<std::string> read(const fs::path& cgroupRoot, std::string_view cgroup, std::string_view file) {
    std::optional<std::string> text = Files::read(folder(cgroupRoot, cgroup) / file);
    // Removes one line end only, so a file of several lines keeps its inner ones.
    if (text && !text->empty() && text->back() == '\n') text->pop_back();
    return text;
}

}  // namespace Cgroups
