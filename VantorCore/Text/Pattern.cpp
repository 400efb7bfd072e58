#include "VantorCore/Text/Pattern.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace Text {

struct Pattern::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::RegexMatcher> matcher(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                                           std::int32_t timeLimit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(text, status));
    if (U_FAILURE(status) || !m) throw PatternError(std::string("cannot match: ") + u_errorName(status));
    if (timeLimit > 0) m->setTimeLimit(timeLimit, status);
    return m;
}

void throwOnTimeout(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT) throw PatternTimeout("the pattern took too long to match");
}

}  // namespace

Pattern::Pattern(std::string_view pattern) : Pattern(pattern, Options{}) {}

Pattern::Pattern(std::string_view pattern, Options options)
    : compiled_(std::make_unique<Compiled>()), timeLimit_(options.timeLimit) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const uint32_t flags = options.ignoreCase ? UREGEX_CASE_INSENSITIVE : 0;
    compiled_->pattern.reset(icu::RegexPattern::compile(unicode(pattern), flags, where, status));
    if (U_FAILURE(status) || !compiled_->pattern) {
        throw PatternError("pattern \"" + std::string(pattern) + "\" does not compile: " + u_errorName(status));
    }
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::foundIn(std::string_view text) const {
    // The matcher keeps a reference to the text: it lives until the matcher is gone.
    const icu::UnicodeString input = unicode(text);
    auto m = matcher(*compiled_->pattern, input, timeLimit_);
    UErrorCode status = U_ZERO_ERROR;
    bool found = m->find(status);
    throwOnTimeout(status);
    return U_SUCCESS(status) && found;
}

bool Pattern::foundIn(std::string_view text, int limitMs) const {
    const icu::UnicodeString input = unicode(text);
    // The engine counts its steps, each of the order of a millisecond.
    auto m = matcher(*compiled_->pattern, input, limitMs);
    UErrorCode status = U_ZERO_ERROR;
    bool found = m->find(status);
    return U_SUCCESS(status) && found;
}

struct Pattern::Finder::State {
    icu::UnicodeString text;
    std::unique_ptr<icu::RegexMatcher> matcher;
    int limitMs = 0;
};

Pattern::Finder::Finder(const Pattern& pattern, int limitMs) : state_(std::make_unique<State>()) {
    state_->matcher = matcher(*pattern.compiled_->pattern, state_->text, 0);
    state_->limitMs = limitMs;
}

Pattern::Finder::~Finder() = default;
Pattern::Finder::Finder(Finder&&) noexcept = default;
Pattern::Finder& Pattern::Finder::operator=(Finder&&) noexcept = default;

bool Pattern::Finder::foundIn(std::string_view text) {
    // The matcher reads the text it was reset to: it is kept beside it.
    state_->text = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    state_->matcher->reset(state_->text);
    state_->matcher->setTimeLimit(state_->limitMs, status);
    bool found = U_SUCCESS(status) && state_->matcher->find(status);
    return U_SUCCESS(status) && found;
}

std::vector<Pattern::Match> Pattern::matches(std::string_view text) const {
    const icu::UnicodeString input = unicode(text);
    auto m = matcher(*compiled_->pattern, input, timeLimit_);
    std::vector<Match> found;
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status) && U_SUCCESS(status)) {
        Match match;
        match.text = utf8(m->group(status));
        for (int32_t g = 1; g <= m->groupCount(); ++g) {
            if (m->start(g, status) < 0) {
                match.groups.emplace_back();
            } else {
                match.groups.emplace_back(utf8(m->group(g, status)));
            }
        }
        if (U_FAILURE(status)) break;
        found.push_back(std::move(match));
    }
    throwOnTimeout(status);
    return found;
}

std::string Pattern::replaced(std::string_view text, std::string_view replacement) const {
    const icu::UnicodeString input = unicode(text);
    auto m = matcher(*compiled_->pattern, input, timeLimit_);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = m->replaceAll(unicode(replacement), status);
    throwOnTimeout(status);
    if (U_FAILURE(status)) throw PatternError(std::string("cannot replace: ") + u_errorName(status));
    return utf8(out);
}

std::string Pattern::literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A backslash before a control character would not make it literal; those are
        // written as \x{..} instead.
        if (plain) {
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x{";
            out += hex[u >> 4];
            out += hex[u & 0xf];
            out += '}';
        } else {
            out += '\\';
            out += c;
        }
    }
    return out;
}

}  // namespace Text
