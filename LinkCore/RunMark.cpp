/*
 * Records how the session host's run ended and counts the boots that ended without a stop. start()
 * compares the stored mark with the current boot and writes a new "running" mark; stop() and
 * shutdown() later change only its state, so the count carries over from run to run.
 */
#include "LinkCore/RunMark.hpp"

#include "LinkCore/RemoteDocument.hpp"
#include "Platform/TextFile.hpp"

namespace RunMark {

namespace {

constexpr const char* markFile = "run-mark.json";

void setState(const std::filesystem::path& folder, const char* state) {
    std::optional<Mark> mark = RemoteDocument::load<Mark>(folder, markFile, Json::Form::wire);
    // Without a mark from start() there is no boot id or count to keep, so none is created.
    if (!mark) return;
    mark->state = state;
    RemoteDocument::save(folder, markFile, *mark, Json::Form::wire);
}

}  // namespace

std::string bootID(const std::filesystem::path& proc) {
    return TextFile::readTrimmed(proc / "sys/kernel/random/boot_id").value_or("");
}

std::optional<Mark> start(const std::filesystem::path& folder, const std::string& boot) {
    std::optional<Mark> before = RemoteDocument::load<Mark>(folder, markFile, Json::Form::wire);
    Mark now{boot, "running", before ? before->unexpected : 0};
    // With 2 counted, a mark left "running" by another boot makes 3. A restart within the same
    // boot, or a mark "stopped" or "shutdown", stays at 2.
    if (before && before->bootID != boot && before->state == "running") ++now.unexpected;
    RemoteDocument::save(folder, markFile, now, Json::Form::wire);
    return before;
}

void stop(const std::filesystem::path& folder) {
    // The stop that follows a shutdown's announcement leaves the shutdown on record.
    std::optional<Mark> mark = RemoteDocument::load<Mark>(folder, markFile, Json::Form::wire);
    if (mark && mark->state == "shutdown") return;
    setState(folder, "stopped");
}

void shutdown(const std::filesystem::path& folder) { setState(folder, "shutdown"); }

std::optional<std::uint64_t> unsafeShutdowns(const std::filesystem::path& folder) {
    std::optional<Mark> mark = RemoteDocument::load<Mark>(folder, markFile, Json::Form::wire);
    if (!mark) return std::nullopt;
    return mark->unexpected;
}

}  // namespace RunMark
