#pragma once
// Gives every test of a program the state a test run on its own would have: the data,
// configuration and cache folders under the program's temporary folder start empty, and
// a test may change the environment or the working folder for its own length: both are
// put back when it ends. Running a whole program in one process then sees what one
// process per test sees.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshStatePerTest(std::filesystem::path root) : root_(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        if (const std::error_code error = emptyFolder(root_))
            ADD_FAILURE() << "cannot empty " << root_ << " for this test: " << error.message();
        environment_ = currentEnvironment();
        std::error_code ignored;
        folder_ = std::filesystem::current_path(ignored);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        restoreEnvironment(environment_);
        std::error_code error;
        if (!folder_.empty() && std::filesystem::current_path(error) != folder_) {
            std::filesystem::current_path(folder_, error);
            if (error) ADD_FAILURE() << "cannot return to " << folder_ << ": " << error.message();
        }
    }

    // Removes everything inside `folder`, also what a test left without write permission.
    static std::error_code emptyFolder(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        std::error_code error;
        // Folders are opened to their owner before they are entered, so removal can reach inside.
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        error.clear();
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        // A program the last test started may still be removing its own files while it ends:
        // a file gone under the walk is walked again.
        for (const fs::path& entry : entries) {
            if (error) break;
            for (int attempt = 0; attempt < 100; ++attempt) {
                fs::remove_all(entry, error);
                if (error != std::errc::no_such_file_or_directory) break;
            }
        }
        return error;
    }

private:
    using Environment = std::map<std::string, std::string>;

    static Environment currentEnvironment() {
        Environment names;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::size_t equals = text.find('=');
            if (equals != std::string::npos) names.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
        return names;
    }

    static void restoreEnvironment(const Environment& wanted) {
        const Environment now = currentEnvironment();
        bool changed = false;
        for (const auto& [name, value] : now) {
            if (!wanted.count(name)) {
                ::unsetenv(name.c_str());
                changed = true;
            }
        }
        for (const auto& [name, value] : wanted) {
            const auto found = now.find(name);
            if (found == now.end() || found->second != value) {
                ::setenv(name.c_str(), value.c_str(), 1);
                changed = true;
            }
        }
        // The C library reads TZ only when asked to.
        if (changed) ::tzset();
    }

    std::filesystem::path root_;
    Environment environment_;
    std::filesystem::path folder_;
};
