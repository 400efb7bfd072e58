#pragma once
// Regular expressions in ICU syntax, for the fixed patterns the system applies to text
// from outside: `\b` word boundaries, `\s` white space and `(?i)` case folding work on
// Unicode characters. Text goes in and comes out as UTF-8; ill-formed input bytes read
// as U+FFFD.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// A pattern that does not compile, or a match that ran past its time limit.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct PatternTimeout : PatternError {
    using PatternError::PatternError;
};

class Pattern {
public:
    // One match: the whole matched text and each capture group, absent for a group
    // that took no part in the match.
    struct Match {
        std::string text;
        std::vector<std::optional<std::string>> groups;
    };

    struct Options {
        bool ignoreCase = false;
        // The matching engine's steps one match may take (ICU's time limit, roughly
        // milliseconds); 0: no limit. A match that runs past it throws PatternTimeout.
        std::int32_t timeLimit = 0;
    };

    // Compiles `pattern` without options. Throws PatternError when it does not compile.
    explicit Pattern(std::string_view pattern);
    Pattern(std::string_view pattern, Options options);
    ~Pattern();
    Pattern(Pattern&&) noexcept;
    Pattern& operator=(Pattern&&) noexcept;
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // True when some part of `text` matches.
    bool foundIn(std::string_view text) const;
    // The same within about `limitMs` milliseconds of matching work; a search that runs
    // out of time counts as no match.
    bool foundIn(std::string_view text, int limitMs) const;
    // Every match in `text`, left to right, each starting after the previous one.
    std::vector<Match> matches(std::string_view text) const;
    // `text` with every match replaced by `replacement`, in which "$1" names a group.
    std::string replaced(std::string_view text, std::string_view replacement) const;

    // Searches one text after another with one matcher, each within about `limitMs`
    // milliseconds of matching work (a search that runs out counts as no match): for a
    // pattern applied to every line of a stream. Uses the pattern, which must outlive it.
    class Finder {
    public:
        Finder(const Pattern& pattern, int limitMs);
        ~Finder();
        Finder(Finder&&) noexcept;
        Finder& operator=(Finder&&) noexcept;
        Finder(const Finder&) = delete;
        Finder& operator=(const Finder&) = delete;
        bool foundIn(std::string_view text);

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    // `text` written so that the pattern matches exactly it: every ASCII character other
    // than a letter or digit is escaped with a backslash.
    static std::string literal(std::string_view text);

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    std::int32_t timeLimit_ = 0;
};

}  // namespace Text
