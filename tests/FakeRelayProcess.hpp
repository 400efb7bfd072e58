#pragma once
// The fake relay (tests/driver/fake-relay) run for one test, with the remote folders of the
// Macs it takes, and its JSON-line events read back.

#include "ProgramLines.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class FakeRelayProcess : public ProgramLines {
public:
    explicit FakeRelayProcess(const std::vector<std::filesystem::path>& macs) : ProgramLines(argv(macs)) {
        std::optional<nlohmann::json> listening = event("listening");
        if (listening) {
            port = listening->at("port").get<int>();
            base = listening->at("base").get<std::string>();
        }
    }

    // The next event named `name` (other events before it are skipped); nothing when none
    // came within `limit`.
    std::optional<nlohmann::json> event(const std::string& name,
                                        std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            std::optional<std::string> l = line(left);
            if (!l) return std::nullopt;
            nlohmann::json j = nlohmann::json::parse(*l, nullptr, false);
            if (j.is_object() && j.value("event", "") == name) return j;
        }
        return std::nullopt;
    }

    // Sends a command and waits for the relay to have carried it out.
    bool command(const std::string& text) {
        write(text + "\n");
        std::string word = text.substr(0, text.find(' '));
        std::optional<nlohmann::json> done = event("done");
        return done && done->value("command", "") == word;
    }

    // The Mac's relay address pieces, as the Mac is given them.
    std::string listenURL(const std::string& id, const std::string& token) const {
        return base + id + "/listen?token=" + token;
    }

    int port = 0;
    std::string base;

private:
    static std::vector<std::string> argv(const std::vector<std::filesystem::path>& macs) {
        std::vector<std::string> args{FAKE_RELAY};
        for (const auto& mac : macs) {
            args.push_back("--mac");
            args.push_back(mac.string());
        }
        return args;
    }
};
