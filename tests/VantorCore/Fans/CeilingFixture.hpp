#pragma once
// A /proc and a cgroup tree for memory ceilings: processes with an owner, a start and a
// cgroup; leaf cgroups with the two memory settings.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

struct CeilingFixture {
    std::filesystem::path proc, cgroup;

    CeilingFixture(const std::filesystem::path& root) : proc(root / "proc"), cgroup(root / "cgroup") {
        std::filesystem::create_directories(proc / "sys/kernel/random");
        std::ofstream(proc / "sys/kernel/random/boot_id") << "boot-one\n";
        std::filesystem::create_directories(cgroup);
        std::ofstream(cgroup / "cgroup.controllers") << "cpu io memory\n";
    }

    void bootAgain() const { std::ofstream(proc / "sys/kernel/random/boot_id") << "boot-two\n"; }

    // A process of `uid` started at `start` ticks, in `group` ("/a/b").
    void process(int pid, uid_t uid, const std::string& group, unsigned long long start = 5000) const {
        const std::filesystem::path folder = proc / std::to_string(pid);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "status") << "Name:\tagent\nUid:\t" << uid << "\t" << uid << "\t" << uid << "\t" << uid
                                         << "\n";
        std::ofstream stat(folder / "stat");
        stat << pid << " (agent) S 1 " << pid << " " << pid << " 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " << start
             << " 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
        std::ofstream(folder / "cgroup") << "0::" << group << "\n";
    }

    // A leaf cgroup owned by `uid`, without a ceiling.
    std::filesystem::path leaf(const std::string& group, uid_t uid) const {
        const std::filesystem::path folder = cgroup / group.substr(1);
        std::filesystem::create_directories(folder);
        for (const char* file : {"cgroup.procs", "memory.max", "memory.swap.max"})
            std::ofstream(folder / file) << (std::string(file) == "cgroup.procs" ? "" : "max") << "\n";
        if (::geteuid() == 0 && ::chown(folder.c_str(), uid, uid) != 0) throw std::runtime_error("chown failed");
        return folder;
    }

    static std::string get(const std::filesystem::path& file) {
        std::string text;
        std::ifstream(file) >> text;
        return text;
    }
};
