/*
 * Feeds a MoveModel from lists that a test fills, and waits for the model to finish its work. A
 * test creates a MoveScene, which points HOME at a temporary folder, sets disks and candidates,
 * and builds the model from options(). The functions in those options share the scene's lists
 * through shared pointers, so a later setDisks or setCandidates reaches the same model at its next
 * refresh. After each refresh, choice or move, settled() has to return true before results are
 * checked.
 */
#pragma once
// What the move window's tests share: a home folder of the test's own, disks and
// candidates handed to the model instead of the machine's, a chooser that answers from a
// list, and a model that has settled (nothing left running in the background).

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/SoundRecorder.hpp"
#include "TestFolder.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Move/MoveModel.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moveScene {

// A fixed moment, used for the model's clock as well as for stored records and proposals, so that
// ages do not depend on the day of the run.
inline const Date now = Clock::fromSecondsSince1970(1.8e9);

// A disk without a problem is a usable one. The total is four times the free space: 9 GB free
// gives 36 GB. The format stays "ext4" even when the problem text speaks of exfat.
inline Relocation::Disk disk(const std::string& name, std::int64_t freeBytes, std::optional<std::string> problem = {},
                             bool encrypted = false) {
    return Relocation::Disk{"/media/" + name, name, 4 * freeBytes, freeBytes, "ext4", encrypted, std::move(problem)};
}

// The id doubles as the title. No bytes means the size is not known, and a blocked text is the
// reason the item cannot be moved now.
inline Relocation::Candidate candidate(const std::string& id, const std::string& path, std::optional<std::int64_t> bytes,
                                       bool regrows = false, std::optional<std::string> blocked = {}) {
    return Relocation::Candidate{id, id, path, bytes, regrows, std::move(blocked)};
}

struct MoveScene {
    TestFolder box;
    // Built from box, so it has to stay declared after it: members are initialized in declaration
    // order.
    std::string home = (box / "home").string();
    // What the model is given; the lists may change between refreshes.
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<Relocation::Disk>> disks = std::make_shared<std::vector<Relocation::Disk>>();
    std::shared_ptr<std::vector<Relocation::Candidate>> candidates = std::make_shared<std::vector<Relocation::Candidate>>();
    std::shared_ptr<std::deque<std::string>> choices = std::make_shared<std::deque<std::string>>();

    // HOME is changed for the whole process, so create the scene before saving records or building
    // a model.
    MoveScene() {
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }

    MoveModel::Options options(AppLanguage language = AppLanguage::ru) const {
        MoveModel::Options o;
        o.now = [] { return now; };
        o.language = language;
        // Captures the pointers, not the scene, and returns a copy made under the lock, so a list
        // can be replaced while the model calls this from another thread.
        o.disks = [lock = lock, disks = disks] {
            std::lock_guard hold(*lock);
            return *disks;
        };
        o.candidates = [lock = lock, candidates = candidates](const std::string&, double) {
            std::lock_guard hold(*lock);
            return *candidates;
        };
        // Answers in the order queued; an empty queue gives no path, like a chooser closed without
        // a choice.
        o.chooser = [choices = choices](const std::string&, const std::string&) -> std::optional<std::string> {
            if (choices->empty()) return std::nullopt;
            std::string next = choices->front();
            choices->pop_front();
            return next;
        };
        return o;
    }

    void setDisks(std::vector<Relocation::Disk> list) {
        std::lock_guard hold(*lock);
        *disks = std::move(list);
    }
    void setCandidates(std::vector<Relocation::Candidate> list) {
        std::lock_guard hold(*lock);
        *candidates = std::move(list);
    }
    // Makes the folder under home with one file, data, of random bytes: kib 64 gives 65536 bytes.
    // Calling it again for the same path rewrites that file.
    std::string folder(const std::string& relative, int kib = 4) const {
        const std::filesystem::path path = std::filesystem::path(home) / relative;
        std::filesystem::create_directories(path);
        std::string cmd = "head -c " + std::to_string(kib * 1024) + " /dev/urandom > '" + (path / "data").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return path.string();
    }
};

// Runs the event loop until nothing of the model runs in the background.
inline bool settled(const MoveModel& model, double seconds = 30) {
    // All three flags must be clear at the same moment. Callers assert the result, so a model that
    // stays busy fails the test.
    return pumpUntil([&] { return !model.busy() && !model.measuring() && !model.working(); }, seconds);
}

inline std::vector<std::string> ids(const std::vector<Relocation::Candidate>& items) {
    std::vector<std::string> out;
    for (const Relocation::Candidate& c : items) out.push_back(c.id);
    return out;
}

}  // namespace moveScene
