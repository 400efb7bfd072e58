#pragma once
// The event log the activity pictures show: an afternoon of the overload guard, the queue's
// simulators, a cleanup, an assistant's call and the owner's own quits, dated back from
// `now`, newest last as the log stores them.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Render/DemoFolder.hpp"
#include "VantorCore/Store/Action.hpp"

#include <filesystem>
#include <vector>

namespace Render {

std::vector<VantorStore::Action> demoActions(Date now);

// Those events in a log of their own, written by the store's own writer into a new folder
// (0700) under `parent`; the folder goes with this.
class DemoActionLog {
public:
    DemoActionLog(const std::filesystem::path& parent, Date now);

    const std::filesystem::path& file() const { return file_; }

private:
    DemoFolder folder_;
    std::filesystem::path file_;
};

}  // namespace Render
