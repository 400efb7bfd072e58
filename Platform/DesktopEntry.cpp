/*
 * Reads the text of a desktop entry into an Entry and works out which program an Exec value
 * starts. parse() goes line by line and undoes the value-level escapes with unescaped(); quotes in
 * the exec text survive that step. program() then splits such a text with execWords(), which
 * undoes the quoting. No state is kept between calls.
 */
#include "Platform/DesktopEntry.hpp"

namespace DesktopEntry {

namespace {

// The result is a view into the caller's text, not a copy. Dropping a trailing '\r' lets files
// with CRLF line ends parse.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // A backslash that ends the value has nothing to escape and is kept.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        char next = value[++i];
        switch (next) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            // Both characters stay, so `\"` reaches execWords intact and is undone there.
            default:
                out += '\\';
                out += next;
        }
    }
    return out;
}

std::optional<Entry> parse(std::string_view text) {
    Entry entry;
    bool found = false;
    bool inside = false;
    bool seenName = false, seenExec = false, seenType = false, seenHidden = false, seenNoDisplay = false,
         seenAutostart = false, seenIcon = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos: `line` is then the whole rest, and clearing
        // `text` ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Measured before trimming, so surrounding blanks count towards the limit.
        if (line.size() > longestLine) continue;
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the first [Desktop Entry] group counts; a repeated one is ignored.
            if (inside) break;
            if (line == "[Desktop Entry]" && !found) inside = found = true;
            continue;
        }
        if (!inside) continue;
        // Splits at the first '=' only: "Exec=env A=1 app" gives the value "env A=1 app".
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        // True only for a key's first appearance. The flags are needed because a stored value can
        // equal its default: after "NoDisplay=false", a later "NoDisplay=true" must still be
        // ignored.
        auto take = [&](bool& seen) {
            bool first = !seen;
            seen = true;
            return first;
        };
        if (key == "Name") {
            if (take(seenName)) entry.name = unescaped(value);
        } else if (key == "Exec") {
            if (take(seenExec)) entry.exec = unescaped(value);
        } else if (key == "Type") {
            if (take(seenType)) entry.type = std::string(value);
        } else if (key == "Hidden") {
            if (take(seenHidden)) entry.hidden = value == "true";
        } else if (key == "NoDisplay") {
            if (take(seenNoDisplay)) entry.noDisplay = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            // Only the exact text "false" switches this off, whereas Hidden and NoDisplay need
            // exactly "true" to switch on.
            if (take(seenAutostart)) entry.autostartEnabled = value != "false";
        } else if (key == "Icon") {
            if (take(seenIcon)) entry.icon = unescaped(value);
        }
        // Stands outside the chain above so that X-GNOME-Autostart-enabled lands in extras too.
        // try_emplace keeps the first value.
        if (key.size() > 2 && key.substr(0, 2) == "X-") entry.extras.try_emplace(std::string(key), unescaped(value));
    }
    if (!found) return std::nullopt;
    return entry;
}

std::vector<std::string> execWords(std::string_view exec) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && isBlank(exec[i])) ++i;
        if (i == exec.size()) break;
        std::string word;
        // Quoted and plain parts join into one word: `a"b c"d` becomes `ab cd`, and `""` alone
        // gives an empty word.
        while (i < exec.size() && !isBlank(exec[i])) {
            if (exec[i] != '"') {
                word += exec[i++];
                continue;
            }
            // A quoted part: up to the closing quote, with backslash escapes undone.
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                // The character after a backslash is taken literally, so an escaped quote does not
                // close the part.
                if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
                word += exec[i];
            }
            if (i < exec.size()) ++i;  // the closing quote
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<std::string> program(std::string_view exec) {
    std::vector<std::string> words = execWords(exec);
    size_t at = 0;
    auto isEnv = [](const std::string& word) {
        // The size check keeps `size() - 4` from wrapping round on short words.
        return word == "env" || (word.size() > 4 && word.compare(word.size() - 4, 4, "/env") == 0);
    };
    if (at < words.size() && isEnv(words[at])) {
        ++at;
        while (at < words.size()) {
            const std::string& word = words[at];
            if (word == "-u" || word == "--unset" || word == "-C" || word == "--chdir") {
                // May step past the end when the argument is missing, hence the `>=` test below.
                // For "env -u LANG A=1 app", `at` goes 1, 3, 4 and the program is "app".
                at += 2;  // an option with its argument
            } else if (!word.empty() && word.front() == '-') {
                ++at;
            } else if (word.find('=') != std::string::npos) {
                ++at;  // NAME=value
            } else {
                break;
            }
        }
    }
    // The bounds test comes first because the others index `words`; the empty test protects
    // front().
    if (at >= words.size() || words[at].empty() || words[at].front() == '%') return std::nullopt;
    return words[at];
}

}  // namespace DesktopEntry
