/*
 * Records a tool call: logCall counts it on its grant, which yields the client's name, then logs
 * the tool with its masked, shortened detail. redact masks in a fixed order: the shared rule, the
 * patterns here, then curl's user option. A grants failure adds its own entry, and the call is
 * still logged under the name "Claude".
 */
#include "TermCore/Connector/ConnectorName.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Crypto.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/CommandLineSecrets.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <array>
#include <memory>
#include <set>

namespace ClaudeRemote {

namespace {

// curl's -u/--user value (user:password), which the shared command-line rule leaves alone.
std::string withoutCurlUser(const std::string& text) {
    // The option and its separator stay: `-u bob:pw` becomes `-u •••`. The lookbehind keeps the
    // end of a longer word, as in `top-u`, from matching.
    static const Text::Pattern user("(?<![\\w-])(-u|--user)(\\s+|=)(\"[^\"]*\"|'[^']*'|\\S+)");
    return user.replaced(text, "$1$2•••");
}

}  // namespace

std::string redact(const std::string& text) {
    static const std::array<std::pair<const char*, const char*>, 3> rules{{
        {"(?i)((?:token|password|passwd|pwd|secret|api[_-]?key|key|auth)\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*'|\\S+)", "$1•••"},
        {"(?i)(bearer\\s+)[^\\s'\"]+", "$1•••"},
        {"\\b[A-Fa-f0-9]{32,}\\b|(?<![/\\w.-])[A-Za-z0-9+_-]{40,}={0,2}", "•••"},
    }};
    // The shared command-line rule goes first, so what it masks too ends in bullets.
    std::string out = Text::withoutSecrets(text);
    for (const auto& [pattern, replacement] : rules) {
        try {
            out = Text::Pattern(pattern).replaced(out, replacement);
        } catch (const Text::PatternError&) {
        }
    }
    return withoutCurlUser(out);
}

// Names are matched exactly, and a tool not listed here gives false.
bool changesSomething(const std::string& tool) {
    static const std::set<std::string> changing{"write_file",    "edit_file", "create_directory", "move_file",
                                                "run_command",   "command_input", "command_stop",  "term_send",
                                                "term_new",      "term_close", "screenshot"};
    return changing.count(tool) > 0;
}

void logCall(const std::string& grant, const std::string& tool, const std::string& detail, bool changes) {
    const Date now = RemoteIdentity::now();
    std::string client = "Claude";
    try {
        client = recordCall(grant, tool, now);
    } catch (const ConnectorError& e) {
        // The call still goes into the action log; the grants file's trouble is its own entry.
        VantorStore::log(VantorStore::Action{now, "vantor", "remote_grants_failed", 0, tool, e.what()});
    }
    // Masked before it is cut: a long token shortened by the limit could fall below the length its
    // pattern needs, and its start would be logged.
    std::string text = Text::clipped(redact(detail), 160, "…");
    VantorStore::log(VantorStore::Action{now, "claude", changes ? "remote_call" : "remote_read", 0,
                                         text.empty() ? tool : tool + " " + text, client});
}

std::string randomHex(std::size_t bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // High half first, two digits a byte: 0x3f gives "3f", and 16 bytes give 32 characters.
    for (unsigned char b : Crypto::randomBytes(bytes)) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

}  // namespace ClaudeRemote
