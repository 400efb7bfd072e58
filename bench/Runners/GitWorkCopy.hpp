#pragma once
// A git work copy of random files for the runner benchmarks, made once: every file in
// git's index and read once, so what reads it next finds it in the page cache. Removed
// when the object goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace benchrunner {

class GitWorkCopy {
public:
    GitWorkCopy(const std::string& name, int files, std::size_t bytesEach)
        : folder_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::path copy = folder_ / "copy";
        std::filesystem::create_directories(copy);
        std::mt19937_64 random(11);
        std::string bytes(bytesEach, '\0');
        for (int i = 0; i < files; ++i) {
            for (char& c : bytes) c = static_cast<char>(random());
            std::filesystem::path file = copy / ("d" + std::to_string(i % 200)) / ("f" + std::to_string(i) + ".c");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        }
        std::string setUp = "cd '" + copy.string() + "' && git init -q && git add -A && git ls-files -z | xargs -0 cat > /dev/null";
        if (std::system(setUp.c_str()) != 0) std::abort();
    }
    ~GitWorkCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    GitWorkCopy(const GitWorkCopy&) = delete;
    GitWorkCopy& operator=(const GitWorkCopy&) = delete;

    std::filesystem::path folder() const { return folder_; }
    std::filesystem::path copy() const { return folder_ / "copy"; }

private:
    std::filesystem::path folder_;
};

}  // namespace benchrunner
