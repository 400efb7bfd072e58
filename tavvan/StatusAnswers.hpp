#pragma once
// The status text a tool server answered last, with all it was composed of: while
// status.json's bytes, guard.json's and the arguments stay the same, the same text is the
// answer, and it is not composed again.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace tavvan {

class StatusAnswers {
public:
    // What a status text is composed of but the asking agent (the same for the whole process).
    struct Inputs {
        std::uint64_t document = 0;  // the status memory's number of status.json's bytes
        bool withProcesses = false;
        std::filesystem::path storeDirectory;
        std::optional<std::string> guard;  // guard.json's bytes, absent when there was none
        bool operator==(const Inputs&) const = default;
    };

    // The text kept for exactly these inputs, or none.
    const std::string* find(const Inputs& inputs) const { return last_ && last_->first == inputs ? &last_->second : nullptr; }
    void keep(Inputs inputs, std::string text) { last_.emplace(std::move(inputs), std::move(text)); }
    void forget() { last_.reset(); }

private:
    std::optional<std::pair<Inputs, std::string>> last_;
};

}  // namespace tavvan
