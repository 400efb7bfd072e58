#pragma once
// Regular expressions in ICU syntax, for the fixed patterns the system applies to text
// from outside: `\b` word boundaries, `\s` white space and `(?i)` case folding work on
// Unicode characters. Text goes in and comes out as UTF-8; ill-formed input bytes read
// as U+FFFD.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// A pattern that does not compile.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Pattern {
public:
    // One match: the whole matched text and each capture group, absent for a group
    // that took no part in the match.
    struct Match {
        std::string text;
        std::vector<std::optional<std::string>> groups;
    };

    // Compiles `pattern` without options. Throws PatternError when it does not compile.
    explicit Pattern(std::string_view pattern);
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
};

}  // namespace Text
