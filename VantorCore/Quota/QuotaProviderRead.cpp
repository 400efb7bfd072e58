/*
 * Makes one reading of one provider, either by running its tool and parsing the output or by
 * scanning the Codex logs. Both paths end in the same outcomes: a fresh reading, a failure that
 * keeps the previous windows and reading time next to its message, or nothing. The clock is read
 * once at the start, and that time marks the attempt whatever the outcome.
 */
#include "Platform/Files.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Text/Utf8.hpp"


namespace AIQuotaReader {

namespace {

// Builds the three outcomes of a reading, all stamped with the same time.
struct Outcome {
    // Held by reference, like the pointer below, so an Outcome must not outlive the arguments of
    // the call that made it.
    const std::string& id;
    const AIQuota::Provider* previous;
    Date now;

    // `readAt` is when the values were true and `now` when they were asked for; they differ for
    // Codex.
    AIQuota::Provider read(std::vector<AIQuota::Window> windows, Date readAt) const {
        return AIQuota::Provider{id, std::move(windows), readAt, std::nullopt, now};
    }
    AIQuota::Provider failed(std::string message) const {
        return AIQuota::Provider{id, previous ? previous->windows : std::vector<AIQuota::Window>{},
                                 previous ? previous->readAt : std::nullopt, std::move(message), now};
    }
    // A tool or log that is not there leaves no entry until it was once read.
    std::optional<AIQuota::Provider> unavailable(std::string message) const {
        // An entry that holds only failed attempts counts as never read.
        if (!previous || !previous->readAt) return std::nullopt;
        return failed(std::move(message));
    }
};

// claude and agy: run the tool and parse what it printed.
template <class Parse>
std::optional<AIQuota::Provider> readTool(const Outcome& outcome, const std::string& tool,
                                          const std::vector<std::string>& arguments, const Sources& sources,
                                          Parse parse) {
    const std::optional<std::string> path = sources.find(tool);
    if (!path) return outcome.unavailable(tool + " is not found");
    const std::optional<RunOutput> ran = sources.run(*path, arguments, toolSeconds);
    // No result also means that the tool could not be started. The 40 is plain text here and has
    // to follow toolSeconds when that changes.
    if (!ran) return outcome.failed(tool + " did not answer in 40 s");
    // Output of a failed run is not parsed, even if it holds usable lines.
    if (ran->status != 0) return outcome.failed(tool + " exited " + std::to_string(ran->status));
    QuotaResult<std::vector<AIQuota::Window>> windows = parse(ran->output);
    if (const QuotaError* error = std::get_if<QuotaError>(&windows)) return outcome.failed(error->message);
    return outcome.read(std::move(std::get<std::vector<AIQuota::Window>>(windows)), outcome.now);
}

std::optional<AIQuota::Provider> readCodex(const Outcome& outcome, const Sources& sources) {
    if (!Files::exists(sources.codexSessions))
        return outcome.unavailable("Codex's sessions folder is not found");
    std::optional<CodexFound> found = codexReading(sources.codexSessions);
    if (!found) return outcome.unavailable("no rate limits in Codex's recent sessions");
    // Stamped with the time of the log, so limits from an old session do not pass for current
    // ones.
    return outcome.read(std::move(found->windows), found->at);
}

}  // namespace

std::optional<AIQuota::Provider> read(const std::string& id, const AIQuota::Provider* previous,
                                      const Sources& sources) {
    // Taken before the tool runs, so reset times in claude's answer are worked out from the start
    // of the run, up to 40 seconds earlier.
    const Outcome outcome{id, previous, sources.now()};
    if (id == "claude")
        return readTool(outcome, "claude", {"-p", "/usage", "--output-format", "json", "--no-session-persistence"},
                        sources, [&](const std::string& output) -> QuotaResult<std::vector<AIQuota::Window>> {
                            QuotaResult<std::string> text = AIQuota::claudeText(output);
                            // The envelope's own message is passed on, so a failure reported by
                            // claude reaches the entry's error text.
                            if (const QuotaError* error = std::get_if<QuotaError>(&text)) return *error;
                            return AIQuota::parseClaude(std::get<std::string>(text), outcome.now);
                        });
    if (id == "agy")
        return readTool(outcome, "agy", {"-p", "/usage"}, sources, [](const std::string& output) {
            return AIQuota::parseAgy(Utf8::repaired(output));
        });
    if (id == "codex") return readCodex(outcome, sources);
    // An unknown id gives nothing and starts no tool.
    return std::nullopt;
}

}  // namespace AIQuotaReader
