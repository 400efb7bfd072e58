#pragma once
// What the application asks of the network-trail collector, one text line each on the
// collector's standard input: "expect OWNER", "unexpect OWNER", "restart-learning",
// "selftest", "reload".

#include <optional>
#include <string>
#include <string_view>

struct NetTrailCommand {
    enum class Kind { expect, unexpect, restartLearning, selfTest, reload };

    Kind kind = Kind::reload;
    std::string owner;  // expect and unexpect only; may hold blanks

    static NetTrailCommand expecting(std::string owner) { return {Kind::expect, std::move(owner)}; }
    static NetTrailCommand unexpecting(std::string owner) { return {Kind::unexpect, std::move(owner)}; }
    static NetTrailCommand of(Kind kind) { return {kind, {}}; }

    // The text form, without a line feed.
    std::string line() const;
    // The line trimmed of white space at both ends; the owner name after the keyword and
    // its one blank is taken unchanged. None when the line is no command.
    static std::optional<NetTrailCommand> parse(std::string_view line);

    friend bool operator==(const NetTrailCommand&, const NetTrailCommand&) = default;
};
