// The load tools: the compact status and the list of processes or apps.

#include "tavvan/CurrentSnapshot.hpp"
#include "tavvan/MCPTools.hpp"
#include "tavvan/StatusMemory.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace MCPTools {

namespace {

constexpr int statusProcessLimit = 10;
constexpr std::int64_t defaultListLimit = 20;
constexpr double sampleGap = 0.5;

std::optional<ProcessCategory> categoryNamed(const std::string& name) {
    for (ProcessCategory category : {ProcessCategory::aiAgent, ProcessCategory::aiInfra, ProcessCategory::aiTask,
                                     ProcessCategory::userApp, ProcessCategory::system})
        if (rawValue(category) == name) return category;
    return std::nullopt;
}

// The first `limit` of `items` (none for a limit of 0 or less), each turned into a table.
template <class Item, class Make>
Compact::List firstOf(const std::vector<Item>& items, std::int64_t limit, Make make) {
    Compact::List list;
    for (const Item& item : items) {
        if (static_cast<std::int64_t>(list.size()) >= limit) break;
        list.emplace_back(make(item));
    }
    return list;
}

// Two samples half a second apart, so the CPU figures cover that half second.
std::vector<ProcessSample> sampledProcesses() {
    Sampler sampler(VantorConfig::load(), 0);
    sampler.sample();
    std::this_thread::sleep_for(std::chrono::duration<double>(sampleGap));
    sampler.sample();
    return sampler.lastSamples();
}

std::optional<std::string> guardBytes(const std::filesystem::path& storeDirectory) {
    return Files::read(OverloadGuard::url(storeDirectory));
}

}  // namespace

Result systemStatus(tavvan::StatusAnswers& answers, const Arguments& arguments) {
    const bool fresh = MCPServer::boolArgument("fresh", arguments).value_or(false);
    const bool withProcesses = MCPServer::boolArgument("include_processes", arguments).value_or(true);
    const int limit = withProcesses ? statusProcessLimit : 0;
    if (fresh) return {Compact::json(Compact::status(tavvan::currentSnapshot(true), limit)), false};
    // The server answers many calls: an unchanged status.json is not decoded again, and the
    // text composed of it is composed again only when something it is composed from has
    // changed (the file's bytes, guard.json's, the arguments); a table that tells the disk
    // history's change up to now is always composed anew.
    const tavvan::StatusMemory::Shared current = tavvan::statusMemory().currentShared();
    std::optional<tavvan::StatusAnswers::Inputs> inputs;
    if (current.document && !Compact::statusReadsDiskHistory(current.snapshot->metrics)) {
        const std::filesystem::path storeDirectory = VantorStore::directory();
        inputs = tavvan::StatusAnswers::Inputs{*current.document, withProcesses, storeDirectory, guardBytes(storeDirectory)};
        if (const std::string* known = answers.find(*inputs)) return {*known, false};
    }
    std::string text = Compact::json(Compact::status(*current.snapshot, limit));
    // Kept only when guard.json did not change while the text was composed.
    if (inputs && guardBytes(inputs->storeDirectory) == inputs->guard)
        answers.keep(std::move(*inputs), text);
    else
        answers.forget();
    return {std::move(text), false};
}

Result listProcesses(const Arguments& arguments) {
    const VantorSnapshot snapshot = tavvan::statusMemory().current();
    const std::int64_t limit = MCPServer::intArgument("limit", arguments).value_or(defaultListLimit);
    const std::optional<std::string> category = MCPServer::textArgument("category", arguments);
    if (category == "apps")
        return {Compact::json(firstOf(snapshot.apps, limit, [](const AppGroup& app) { return Compact::app(app); })),
                false};

    std::vector<ProcessSample> samples = sampledProcesses();
    if (auto kept = category ? categoryNamed(*category) : std::nullopt)
        std::erase_if(samples, [&](const ProcessSample& sample) { return sample.category != *kept; });
    const std::optional<std::string> sortBy = MCPServer::textArgument("sort_by", arguments);
    if (sortBy == "cpu")
        std::stable_sort(samples.begin(), samples.end(),
                         [](const ProcessSample& a, const ProcessSample& b) { return a.cpuPercent > b.cpuPercent; });
    else if (sortBy == "memory")
        std::stable_sort(samples.begin(), samples.end(),
                         [](const ProcessSample& a, const ProcessSample& b) { return a.memoryBytes > b.memoryBytes; });
    const std::optional<std::int32_t> me = Session::myAgent();
    return {Compact::json(firstOf(samples, limit, [&](const ProcessSample& sample) { return Compact::process(sample, me); })),
            false};
}

}  // namespace MCPTools
