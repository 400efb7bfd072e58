#pragma once
// One of the owner's open pull requests on GitHub, with the combined state of the checks
// on its newest commit.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct PullRequestCheck {
    enum class State { passed, failed, running, none };

    std::string repository;  // owner/name
    std::int64_t number = 0;
    std::string title;
    std::string url;
    State state = State::none;

    // "owner/name#42".
    std::string id() const { return repository + "#" + std::to_string(number); }

    bool operator==(const PullRequestCheck&) const = default;

    static std::optional<State> stateFrom(std::string_view raw);
    friend void jsonEncode(Json::Writer& w, const State& state);
    // Throws JsonError on any other text.
    friend void jsonDecode(const Json::Value& v, State& state);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("repository", self.repository)("number", self.number)("title", self.title)("url", self.url)("state",
                                                                                                        self.state);
    }
};

std::string_view rawValue(PullRequestCheck::State state);
