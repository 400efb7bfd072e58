// Running the multiplexer's client: the agents it can start, starting and ending terminals.

#include "Platform/Bounded.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Json/BoundedParse.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Trimmed.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

extern char** environ;

namespace quilloClientFile {
namespace {

using nlohmann::json;

// One run() can spend both limits. For an installed built-in agent it first lists the templates
// (10 s) and then starts the terminal (30 s), so a hanging client holds the caller for about 44 s
// with the 2 s grace after each.
constexpr double templatesSeconds = 10;
constexpr double changeSeconds = 30;
constexpr double terminateGrace = 2;
constexpr std::size_t failureCharacters = 200;

std::filesystem::path homeOf(const QuilloSource::Client& client) { return client.home ? *client.home : Paths::home(); }

// The regular file test comes first because folders usually carry the execute bit too. The error
// code overload turns a missing or unreadable path into false instead of an exception.
bool executable(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

// This process's environment without the variable naming the terminal it runs in, so the
// client never takes a request for one of ours.
std::vector<std::string> clientEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // The "=" is part of the match, so a longer name such as QC_TERMINAL_ID_X stays in the
        // environment.
        if (!text.starts_with("QC_TERMINAL_ID=")) entries.emplace_back(text);
    }
    return entries;
}

// The views point into the caller's text, which must outlive them. "a\n\nb" gives "a" and "b":
// empty lines are dropped, and a last line without a line feed counts.
std::vector<std::string_view> nonEmptyLines(std::string_view output) {
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        if (!line.empty()) lines.push_back(line);
        // Without this exit, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // not end.
        if (end == std::string_view::npos) break;
        output.remove_prefix(end + 1);
    }
    return lines;
}

// The templates the client lists, when it ran and answered as expected.
std::optional<json> templateList(const QuilloSource::Client& client) {
    const QuilloSource::ClientRun answer = QuilloSource::runClient({"templates", "--json"}, templatesSeconds, client);
    if (!answer.output || answer.status != 0) return std::nullopt;
    const json document = Json::parsedOrDiscarded(*answer.output);
    if (!document.is_object()) return std::nullopt;
    const auto list = document.find("templates");
    if (list == document.end() || !list->is_array()) return std::nullopt;
    // One element that is not an object discards the whole list, so callers can look up members on
    // each element without checking it first.
    for (const json& element : *list)
        if (!element.is_object()) return std::nullopt;
    return *list;
}

// Null stands for a missing member as well as for one that is not a text. The pointer leads into
// `object` and is good only while that stays alive and unchanged.
const std::string* textMember(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace
}  // namespace quilloClientFile

const std::vector<std::string>& QuilloSource::builtInAgents() {
    static const std::vector<std::string> agents{"claude", "codex", "agy", "gemini", "kiro-cli", "copilot"};
    return agents;
}

std::optional<std::string> QuilloSource::clientPath(const Client& client) {
    using namespace quilloClientFile;
    // A given path is not tested for existence here; one that cannot be started shows up in
    // runClient() as a run without output.
    if (client.path) return client.path;
    for (const std::filesystem::path& candidate :
         {homeOf(client) / ".local/bin/qc", std::filesystem::path("/opt/homebrew/bin/qc"), std::filesystem::path("/usr/local/bin/qc")})
        if (executable(candidate)) return candidate.string();
    // A given searchPath replaces the PATH of this process; the two are not combined.
    const char* path = client.searchPath ? client.searchPath->c_str() : std::getenv("PATH");
    std::string found = ProgramPath::find("qc", path);
    if (!found.empty()) return found;
    return std::nullopt;
}

// Callers must look at `output` before `status`: a client that was not found or not started gives
// an empty ClientRun, whose status is 0 and would otherwise read as success.
QuilloSource::ClientRun QuilloSource::runClient(const std::vector<std::string>& arguments, double timeout, const Client& client) {
    using namespace quilloClientFile;
    // The runner's answer goes back as it is, without the output limit or the UTF-8 repair that a
    // real process gets.
    if (client.runner) return client.runner(arguments);
    const std::optional<std::string> program = clientPath(client);
    if (!program) return {};
    Bounded::Options options;
    options.environment = clientEnvironment();
    options.workingFolder = homeOf(client).string();
    options.errorsIntoOutput = true;
    options.terminateGraceSeconds = terminateGrace;
    options.outputLimit = outputKept;
    const Bounded::Result result = Bounded::run(*program, arguments, timeout, options);
    if (result.pid == 0) return {};
    // What the client wrote before the limit is dropped for this sentence. The non-zero 124 sends
    // callers down their failure branch, where failureText() picks the sentence up, as in "qc did
    // not answer within 30 s".
    if (result.timedOut)
        return {124, "qc did not answer within " + std::to_string(static_cast<long long>(std::llround(timeout))) + " s"};
    // The output limit counts bytes and may cut a character in two, so the text is repaired before
    // it is parsed or shown.
    return {result.status, Utf8::repaired(result.output)};
}

std::vector<QuilloAgent> QuilloSource::templates(const Client& client) {
    using namespace quilloClientFile;
    std::vector<QuilloAgent> agents;
    // Leaving here keeps the built-in agents out as well: the loop at the end would otherwise
    // offer installed programs with no multiplexer to run them in.
    if (!client.runner && !clientPath(client)) return agents;
    if (const std::optional<json> list = templateList(client)) {
        for (const json& element : *list) {
            const std::string* name = textMember(element, "name");
            // Only an "error" holding a text marks a template as broken; a null or a number there
            // does not.
            if (name == nullptr || name->empty() || textMember(element, "error") != nullptr) continue;
            QuilloAgent agent;
            agent.name = *name;
            agent.templated = true;
            if (const std::string* description = textMember(element, "description")) {
                const std::string_view detail = Text::trimmedWhiteSpace(*description);
                if (!detail.empty()) agent.detail = std::string(detail);
            }
            agents.push_back(std::move(agent));
        }
    }
    for (const std::string& name : builtInAgents()) {
        // A template skipped above for its error is not in `agents`, so a built-in agent of the
        // same name can still be offered through its installed program. The same happens to all
        // built-in agents when the list could not be read.
        const bool listed = std::any_of(agents.begin(), agents.end(), [&](const QuilloAgent& a) { return a.name == name; });
        if (!listed && findProgram(name, client)) agents.push_back({name, std::nullopt, false});
    }
    return agents;
}

// Only these folders are searched, in this order, and neither PATH nor client.searchPath is
// consulted. A program installed elsewhere counts as not installed.
std::optional<std::string> QuilloSource::findProgram(const std::string& name, const Client& client) {
    using namespace quilloClientFile;
    const std::filesystem::path home = homeOf(client);
    for (const std::filesystem::path& folder : {home / ".local/bin", std::filesystem::path("/opt/homebrew/bin"),
                                                std::filesystem::path("/usr/local/bin"), home / ".npm-global/bin", home / ".bun/bin"})
        if (executable(folder / name)) return (folder / name).string();
    return std::nullopt;
}

std::optional<std::string> QuilloSource::agentCommand(const std::string& name, const Client& client) {
    using namespace quilloClientFile;
    const auto& builtIn = builtInAgents();
    if (std::find(builtIn.begin(), builtIn.end(), name) == builtIn.end()) return std::nullopt;
    std::optional<std::string> program = findProgram(name, client);
    if (!program) return std::nullopt;
    // This runs the client once more, which is why the cheaper checks come first. A list that
    // cannot be read counts as having no such template, and the program path is returned.
    if (const std::optional<json> list = templateList(client))
        for (const json& element : *list) {
            const std::string* templateName = textMember(element, "name");
            if (templateName != nullptr && *templateName == name && textMember(element, "error") == nullptr) return std::nullopt;
        }
    return program;
}

std::variant<std::string, QuilloSource::Failure> QuilloSource::run(const std::optional<std::string>& agent,
                                                                   const std::optional<std::string>& folder, const Client& client) {
    using namespace quilloClientFile;
    if (agent && !isValidAgentName(*agent)) return Failure::quillo("invalid agent");
    std::vector<std::string> arguments{"run", "--bg", "--json", "--no-parent", "--label", "vantor=1"};
    if (folder) {
        arguments.push_back("--cwd");
        arguments.push_back(*folder);
    }
    // By the usual convention "--" ends the options, so the folder pair has to be added before it.
    if (agent) {
        arguments.push_back("--");
        // With no working "codex" template and the program in /usr/local/bin, "codex" becomes
        // "/usr/local/bin/codex"; other names are passed on unchanged.
        arguments.push_back(agentCommand(*agent, client).value_or(*agent));
    }
    const ClientRun answer = runClient(arguments, changeSeconds, client);
    if (!answer.output) return Failure::noQuillo();
    if (answer.status != 0) return Failure::quillo(failureText(*answer.output));
    // Error output is merged into this text, so lines that are not JSON objects are passed over.
    // The first object decides: without a valid address in it, the search ends and the run counts
    // as failed despite its status 0.
    for (const std::string_view line : nonEmptyLines(*answer.output)) {
        const json document = Json::parsedOrDiscarded(line);
        if (!document.is_object()) continue;
        const std::string* address = textMember(document, "address");
        if (address != nullptr && isValidAddress(*address)) return *address;
        break;
    }
    return Failure::quillo(failureText(*answer.output));
}

std::optional<QuilloSource::Failure> QuilloSource::kill(const std::string& address, const Client& client) {
    using namespace quilloClientFile;
    // Checked before the client is started, so an invalid address never reaches its command line.
    if (!isValidAddress(address)) return Failure::quillo("invalid address");
    const ClientRun answer = runClient({"kill", "--json", address}, changeSeconds, client);
    if (!answer.output) return Failure::noQuillo();
    if (answer.status != 0) return Failure::quillo(failureText(*answer.output));
    return std::nullopt;
}

std::string QuilloSource::failureText(std::string_view output) {
    using namespace quilloClientFile;
    for (const std::string_view line : nonEmptyLines(output)) {
        // A line of nothing but spaces passes nonEmptyLines(), so it is trimmed and tested again
        // here. When no line is left, the fixed text below keeps a failure from having an empty
        // reason.
        const std::string_view trimmed = Text::trimmedSpaces(line);
        if (!trimmed.empty()) return Text::clipped(trimmed, failureCharacters, "…");
    }
    return "qc failed";
}
