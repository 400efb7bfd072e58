/*
 * Copies a command line word by word, keeping its blanks and putting hiddenSecret in place of
 * values recognised as credentials. Words end at blanks even inside quotes, so a quoted header
 * spans several words. Two things carry over between words: what the next word is expected to be,
 * and whether a database client has been named. An ordinary word first loses its URL passwords,
 * and the later checks work on that result.
 */
#include "VantorCore/Text/CommandLineSecrets.hpp"

#include "VantorCore/Text/AsciiCase.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Text {

namespace {

constexpr std::string_view quotes = "\"'";
constexpr std::array<std::string_view, 4> secretOptions{"--password", "--token", "--api-key", "--secret"};
constexpr std::array<std::string_view, 5> schemes{"basic", "bearer", "digest", "negotiate", "token"};
constexpr std::string_view authorization = "authorization:";

bool beginsIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameIgnoringASCIICase(text.substr(0, prefix.size()), prefix);
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the last "authorization:" begins, ignoring case; npos when there is none. Only
// the places of a ":" are tried, from the last one back.
std::size_t lastAuthorization(std::string_view text) {
    // The length without the colon, 13. In "-HAuthorization:abc" the colon is at 15, so the result
    // is 15 - 13 = 2; a colon before position 13 has no room for the word.
    const std::size_t stem = authorization.size() - 1;
    for (std::size_t colon = text.rfind(':'); colon != std::string_view::npos && colon >= stem;
         colon = colon == 0 ? std::string_view::npos : text.rfind(':', colon - 1)) {
        if (sameIgnoringASCIICase(text.substr(colon - stem, stem), authorization.substr(0, stem))) return colon - stem;
    }
    return std::string_view::npos;
}

std::string_view unquoted(std::string_view text) {
    const std::size_t from = text.find_first_not_of(quotes);
    // Nothing but quotes, or nothing at all, gives an empty view. Past this point a non-quote
    // character exists, so find_last_not_of cannot return npos.
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_last_not_of(quotes) + 1 - from);
}

bool isScheme(std::string_view word) {
    for (std::string_view scheme : schemes) {
        if (sameIgnoringASCIICase(unquoted(word), scheme)) return true;
    }
    return false;
}

bool isDatabaseClient(std::string_view argument) {
    const std::size_t slash = argument.rfind('/');
    std::string_view program = slash == std::string_view::npos ? argument : argument.substr(slash + 1);
    // The minimum turns npos into the size, as substr throws when it starts past the end.
    program = program.substr(std::min(program.size(), program.find_first_not_of(quotes)));
    // A prefix test, so "/usr/bin/mysqldump" and "mariadb-dump" count too.
    return beginsIgnoringCase(program, "mysql") || beginsIgnoringCase(program, "mariadb");
}

// Every "scheme://user:password@" of the argument with its password hidden.
std::string withoutURLPasswords(std::string_view argument) {
    std::string out(argument);
    std::size_t from = 0;
    for (std::size_t mark; (mark = out.find("://", from)) != std::string::npos;) {
        const std::size_t start = mark + 3;
        // User and host end at the first "/", "?" or "#", so an "@" in a path or query is not
        // taken for the end of a password.
        const std::size_t end = std::min(out.size(), out.find_first_of("/?#", start));
        const std::size_t at = std::string_view(out).substr(start, end - start).rfind('@');
        // Moves past this "://" in any case, so the loop ends even when nothing is replaced.
        from = start;
        if (at == std::string_view::npos) continue;
        const std::size_t colon = out.find(':', start);
        if (colon < start + at) {
            out.replace(colon + 1, start + at - colon - 1, hiddenSecret);
            // Resumes behind the inserted text, so that is not searched itself.
            from = colon + 1 + hiddenSecret.size();
        }
    }
    return out;
}

// What the next argument is, after the one just read.
enum class Next {
    anything,  // an ordinary argument
    secret,    // a value to hide
    credentials,  // after "Authorization:": a scheme, or a value to hide
};

}  // namespace

std::string withoutSecrets(std::string_view commandLine) {
    std::string out;
    out.reserve(commandLine.size());
    Next next = Next::anything;
    bool databaseClient = false;

    const std::size_t size = commandLine.size();
    for (std::size_t pos = 0; pos < size;) {
        std::size_t wordStart = pos;
        while (wordStart < size && isBlank(commandLine[wordStart])) ++wordStart;
        // Blanks are copied before the end test, so trailing ones are kept.
        out.append(commandLine.substr(pos, wordStart - pos));
        if (wordStart == size) break;
        std::size_t wordEnd = wordStart;
        while (wordEnd < size && !isBlank(commandLine[wordEnd])) ++wordEnd;
        pos = wordEnd;
        const std::string_view word = commandLine.substr(wordStart, wordEnd - wordStart);

        // The scheme name stays readable and the word after it is hidden: in "Authorization:
        // Bearer abc" only "abc" is replaced. In "Authorization: abc" there is no scheme, so "abc"
        // is hidden at once by the next step.
        if (next == Next::credentials && isScheme(word)) {
            out.append(word);
            next = Next::secret;
            continue;
        }
        if (next != Next::anything) {
            out.append(hiddenSecret);
            next = Next::anything;
            continue;
        }

        const std::string argument = withoutURLPasswords(word);
        std::string shown = argument;
        // Covers both spellings: "--token abc" hides the next word, "--token=abc" the part after
        // "=". A bare "--token=" has no value and is left as it is.
        for (std::string_view option : secretOptions) {
            if (sameIgnoringASCIICase(argument, option)) {
                next = Next::secret;
            } else if (argument.size() > option.size() + 1 && beginsIgnoringCase(argument, option) &&
                       argument[option.size()] == '=') {
                shown = argument.substr(0, option.size() + 1) + std::string(hiddenSecret);
            }
        }
        // Only after a database client, since "-p" means other things to other programs: "ssh
        // -p22" keeps its port. The size test leaves a lone "-p", which carries no value,
        // unchanged.
        if (databaseClient && argument.size() > 2 && argument[0] == '-' && argument[1] == 'p') {
            shown = "-p" + std::string(hiddenSecret);
        }
        // Stays set for the rest of the line, so options between the client and its "-p" do not
        // matter.
        if (isDatabaseClient(argument)) databaseClient = true;

        if (const std::size_t at = lastAuthorization(argument); at != std::string::npos) {
            const std::string_view value = std::string_view(argument).substr(at + authorization.size());
            // Three cases by what follows the colon: nothing or a quote means the credentials come
            // in later words, a scheme as in "Authorization:Basic" means the next word is the
            // secret, and anything else is the value itself, hidden here.
            if (unquoted(value).empty()) {
                next = Next::credentials;
            } else if (isScheme(value)) {
                next = Next::secret;
            } else {
                shown = argument.substr(0, at + authorization.size()) + std::string(hiddenSecret);
            }
        } else if (sameIgnoringASCIICase(unquoted(argument), "bearer")) {
            // A bearer token is hidden without the header name before it too.
            next = Next::secret;
        }
        out.append(shown);
    }
    return out;
}

}  // namespace Text
