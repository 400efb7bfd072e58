#include "VantorCore/Config/VantorConfig.hpp"

#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

const VantorConfig& VantorConfig::defaults() {
    static const VantorConfig builtIn{
        .agentCommands = {"claude", "codex", "gemini", "aider", "opencode", "goose", "cursor-agent", "amp", "qwen",
                          "ollama", "llama-server", "claude-ios-sim", "agy", "copilot", "kiro-cli"},
        .agentArgumentMarkers = {"@anthropic-ai/claude-code", "claude-code/cli", "@openai/codex",
                                 "@google/gemini-cli", "aider-chat", "bin/aider", "@github/copilot"},
        .aiApps = {"Claude", "ChatGPT", "Codex", "Cursor", "LM Studio", "Ollama", "Windsurf", "Perplexity", "Copilot",
                   "Zed"},
        // The application itself, by its release's identifier and by the id of its desktop
        // entry, which is what names its group here.
        .neverSuggest = {"com.plorva.TavrinVantor", "com.apple.finder", "tavrin-kelvane"},
        .projectRoots = std::nullopt,
    };
    return builtIn;
}

VantorConfig VantorConfig::load() { return load(VantorStore::directory()); }

VantorConfig VantorConfig::load(const std::filesystem::path& directory) {
    // The decoder fails whole on a missing list or a member of the wrong type, so a
    // faulty file is never merged with the defaults.
    std::optional<VantorConfig> stored = VantorStore::readDocument<VantorConfig>(directory / "config.json");
    return stored ? std::move(*stored) : defaults();
}
