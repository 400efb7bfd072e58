#include "tavvan/ClaudeRemoteServer.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Connector/RemotePaths.hpp"
#include "TermCore/Gateway/RemoteTerminal.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

using nlohmann::json;

namespace ClaudeRemoteTerminalTools {
namespace {

constexpr std::size_t readLimit = 100'000;
constexpr std::uint64_t imageLimit = 700'000;

std::vector<std::string> grantSessions(const std::string& grant) {
    std::optional<ClaudeRemote::Grant> g = ClaudeRemote::grant(grant);
    return g ? g->sessions : std::vector<std::string>{};
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void checkAccess(const std::string& session, const std::string& grant) {
    if (ClaudeRemote::loadSettings().ownerSessions || holds(grantSessions(grant), session)) return;
    throw ClaudeRemote::ConnectorError("Session " + session +
                                       " is the owner's: Claude may read and type only in sessions it opened (term_new), "
                                       "unless the owner allows their own sessions in Tavrin Kelvane.");
}

// The last `count` code points of `text`.
std::string lastCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = text.size(); i > 0; --i) {
        if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80 && ++seen == count) return text.substr(i - 1);
    }
    return text;
}

// A folder of its own for one screenshot, in the runtime folder (this user's only), removed
// with the object.
struct ShotFolder {
    std::filesystem::path path;
    ShotFolder() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string pattern = std::string(runtime && *runtime == '/' ? runtime : "/tmp") + "/tavrin-shot-XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ShotFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The application of the same copy as `tool`: beside the file the tool is (an installed
// copy's bin/), or in the build's folder for it beside the build's folder for the tool. A
// tool named without a folder is the one on PATH; links are followed to the file, so the
// link `tavvan connect` makes leads to the copy it names. Empty when there is none.
std::string applicationBeside(const std::string& tool) {
    const std::filesystem::path given = tool.find('/') == std::string::npos ? ProgramPath::find(tool) : tool;
    if (given.empty()) return {};
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(given, error);
    const std::filesystem::path folder = (error ? given : real).parent_path();
    for (const std::filesystem::path& candidate : {folder / "tavrin-kelvane", folder.parent_path() / "Tavrin_Kelvane" / "tavrin-kelvane"})
        if (isExecutableFile(candidate)) return candidate.lexically_normal().string();
    return {};
}

}  // namespace
}  // namespace ClaudeRemoteTerminalTools

using namespace ClaudeRemoteTerminalTools;

ClaudeRemoteServer::Outcome ClaudeRemoteServer::terminalTool(const std::string& name, const json& arguments,
                                                             const std::string& grant) {
    const std::string& socket = seams_.terminalSocket;
    const std::string session = string("session", arguments).value_or("");
    try {
        if (name == "term_list") {
            const std::vector<std::string> mine = grantSessions(grant);
            std::string lines;
            for (const Term::TermSessionInfo& info : Term::RemoteTerminal::list(socket)) {
                if (info.quilloAddress()) continue;
                std::string line = info.id + (holds(mine, info.id) ? " (mine)" : "") + "  " + info.title;
                if (info.foreground) line += " [" + *info.foreground + "]";
                line += "  " + info.cwd.value_or("");
                lines += (lines.empty() ? "" : "\n") + line;
            }
            return text(lines.empty() ? "No terminal sessions." : lines);
        }
        if (name == "term_read") {
            checkAccess(session, grant);
            const std::int64_t lines = integer("lines", arguments).value_or(200);
            return text(lastCharacters(Term::RemoteTerminal::read(session, lines, socket), readLimit), false, session);
        }
        if (name == "term_send") {
            checkAccess(session, grant);
            std::vector<std::string> keys;
            if (arguments.contains("keys") && arguments["keys"].is_array())
                for (const json& key : arguments["keys"])
                    if (key.is_string()) keys.push_back(key.get<std::string>());
            const std::string typed = string("text", arguments).value_or("");
            Term::RemoteTerminal::send(session, typed, keys, socket);
            std::string summary = session + " " + Text::clipped(typed, 80, "");
            if (!keys.empty()) {
                summary += " +";
                for (const std::string& key : keys) summary += " " + key;
            }
            return text("Typed.", false, summary);
        }
        if (name == "term_new") {
            const RemotePaths paths = RemotePaths::forSettings(ClaudeRemote::loadSettings());
            std::optional<std::string> cwd;
            if (std::optional<std::string> asked = string("cwd", arguments)) cwd = paths.resolve(*asked).path;
            else if (!paths.folders().empty()) cwd = paths.folders().front();
            const std::optional<std::string> command = string("command", arguments);
            const std::string id = Term::RemoteTerminal::create(std::nullopt, cwd, string("title", arguments), socket);
            // The session is the connection's before anything is typed into it: should the
            // typing fail, the assistant can still read and close what it opened.
            ClaudeRemote::addSession(grant, id);
            remember(grant, std::nullopt, id);
            if (command && !command->empty()) {
                std::this_thread::sleep_for(std::chrono::duration<double>(Term::RemoteTerminal::shellStart));
                Term::RemoteTerminal::send(id, *command, {"enter"}, socket);
            }
            return text("Session " + id + " is open (the owner sees it in Tavrin Kelvane → Терминал → Сессии в фоне).", false,
                        id + " " + (command && !command->empty() ? *command : "shell"));
        }
        if (name == "term_close") {
            if (!holds(grantSessions(grant), session))
                return text("Only sessions this connection opened can be closed.", true, session);
            Term::RemoteTerminal::close(session, socket);
            return text("Closed " + session + ".", false, session);
        }
        if (name == "screenshot") return screenshot(integer("display", arguments).value_or(1));
    } catch (const std::exception& e) {
        return text(e.what(), true);
    }
    return text("Unknown tool " + name + ".", true);
}

ClaudeRemoteServer::Outcome ClaudeRemoteServer::screenshot(std::int64_t display) {
    ShotFolder folder;
    if (folder.path.empty()) return text("The screen could not be captured (no folder for the picture).", true);
    const std::string program = applicationBeside(seams_.toolPath);
    const std::string png = (folder.path / "s.png").string();
    const std::string jpg = (folder.path / "s.jpg").string();
    const Bounded::Result captured =
        program.empty() ? Bounded::Result{}
                        : Bounded::run(program, {"--screen-capture", std::to_string(std::max<std::int64_t>(display, 1)), png}, 30);
    if (captured.status != 0 || !std::filesystem::exists(png)) {
        return text("The screen could not be captured (no such display, or this desktop does not let Tavrin Kelvane capture the screen).",
                    true);
    }
    for (int size : {1600, 1200, 900}) {
        Bounded::run(program, {"--screen-shrink", std::to_string(size), png, jpg}, 30);
        std::optional<std::string> bytes = Files::read(jpg);
        if (bytes && bytes->size() <= imageLimit) {
            return Outcome{json::array({{{"type", "image"}, {"data", Base64::encoded(*bytes)}, {"mimeType", "image/jpeg"}}}), false,
                           "display " + std::to_string(display)};
        }
    }
    return text("The screenshot stayed too large to send.", true);
}
