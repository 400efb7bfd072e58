/*
 * Derives what the owner sees of a terminal from its address, agent, state and message, without
 * changing the terminal. The sort order builds on the workspace, the state rank and a digit-aware
 * comparison of addresses, while the summary builds on the state's words. Names and session titles
 * go through one shared check of address pieces, so both accept the same characters.
 */
#include "VantorCore/Quillo/QuilloDisplay.hpp"

#include "VantorCore/Text/Trimmed.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace Quillo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run of `text` that starts at `at`: where its value's digits begin and where it ends.
std::pair<std::size_t, std::size_t> digitRun(std::string_view text, std::size_t at) {
    // Leading zeros are skipped so that run lengths can be compared: "007" gives 2 and 3. A run of
    // zeros only gives an empty range at its end, which stands for the value 0.
    std::size_t start = at;
    while (start < text.size() && text[start] == '0') ++start;
    std::size_t end = start;
    while (end < text.size() && isDigit(text[end])) ++end;
    return {start, end};
}

bool isAddressCharacter(char32_t c) {
    if (c == '.' || c == '_' || c == '-') return true;
    // The N mask covers more than decimal digits: letter-like and other numbers, such as Roman
    // numeral signs and "½", pass too.
    const int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isAddressPiece(std::string_view piece) {
    // Validity is checked for the whole piece first, so the loop decodes well-formed UTF-8 only.
    if (piece.empty() || !Utf8::isValid(piece)) return false;
    while (!piece.empty()) {
        const Utf8::Decoded d = Utf8::decodeFirst(piece);
        if (!isAddressCharacter(d.value)) return false;
        piece.remove_prefix(d.length);
    }
    return true;
}

}  // namespace

const std::vector<std::string_view> shellNames{"zsh", "bash", "fish", "sh", "nu", "dash", "tcsh", "ksh", "login"};

std::string displayName(const QuilloTerminal& terminal) {
    if (terminal.name && !terminal.name->empty()) return *terminal.name;
    std::string_view address = terminal.address;
    while (address.ends_with('/')) address.remove_suffix(1);
    // An address of slashes only has no piece to show and is returned whole. Otherwise "ws/api/"
    // gives "api"; without any slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the
    // full text.
    if (address.empty()) return terminal.address;
    return std::string(address.substr(address.rfind('/') + 1));
}

std::optional<std::string> workspace(const QuilloTerminal& terminal) {
    const std::size_t slash = terminal.address.find('/');
    if (slash == std::string::npos) return std::nullopt;
    // An address that starts with "/" has an empty workspace, which is not the same as having
    // none.
    return terminal.address.substr(0, slash);
}

bool isBlocked(const QuilloTerminal& terminal) { return terminal.state == "blocked"; }

bool isShell(const QuilloTerminal& terminal) {
    // A terminal with a state is never taken for a shell, whatever its agent is called. The
    // trimming lets "-zsh" match "zsh".
    if (terminal.state) return false;
    std::string_view agent = terminal.agent;
    while (agent.starts_with('-')) agent.remove_prefix(1);
    while (agent.ends_with('-')) agent.remove_suffix(1);
    return std::find(shellNames.begin(), shellNames.end(), agent) != shellNames.end();
}

std::optional<StateTexts> stateTexts(const QuilloTerminal& terminal) {
    if (!terminal.state) return std::nullopt;
    const std::string& state = *terminal.state;
    if (state == "working") return StateTexts{"working", "работает", "עובד"};
    if (state == "blocked") {
        const std::string kind = terminal.kind.value_or("");
        if (kind == "permission") return StateTexts{"asks for permission", "ждёт разрешения", "מבקש אישור"};
        if (kind == "question") return StateTexts{"asks a question", "задал вопрос", "שואל שאלה"};
        if (kind == "auth") return StateTexts{"asks you to sign in", "просит войти", "מבקש התחברות"};
        // A missing or unfamiliar kind still reads as waiting, so a blocked terminal always has
        // words.
        return StateTexts{"waiting for you", "ждёт вас", "ממתין לך"};
    }
    if (state == "done") return StateTexts{"done", "готово", "סיים"};
    if (state == "idle") return StateTexts{"idle", "свободен", "פנוי"};
    if (state == "error") return StateTexts{"error", "ошибка", "שגיאה"};
    return std::nullopt;
}

std::string summary(const QuilloTerminal& terminal, AppLanguage language) {
    std::vector<std::string> parts;
    if (std::optional<StateTexts> texts = stateTexts(terminal)) {
        parts.push_back(Language::text(language, texts->en, texts->ru, texts->he));
    }
    if (terminal.msg) {
        const std::string_view msg = Text::trimmedWhiteSpace(*terminal.msg);
        if (!msg.empty()) {
            // U+2068 and U+2069 isolate the message, so that its own direction does not reorder
            // the Hebrew words and the separator around it.
            parts.push_back(language == AppLanguage::he ? "\u2068" + std::string(msg) + "\u2069" : std::string(msg));
        }
    }
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    return joined;
}

int stateRank(const QuilloTerminal& terminal) {
    // An absent state ranks like "idle" and unfamiliar words: last.
    const std::string state = terminal.state.value_or("");
    if (state == "blocked") return 0;
    if (state == "error") return 1;
    if (state == "working") return 2;
    if (state == "done") return 3;
    return 4;
}

// Walks both texts together, with an index for each because equal numbers can differ in length.
// "w2" comes before "w10", as a run of one digit is shorter than a run of two; "a07" and "a7"
// compare as equal.
int numericCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const auto [as, ae] = digitRun(a, i);
            const auto [bs, be] = digitRun(b, j);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order as text. Nothing is converted to an integer, so long runs cannot overflow.
            if (ae - as != be - bs) return ae - as < be - bs ? -1 : 1;
            if (int c = a.substr(as, ae - as).compare(b.substr(bs, be - bs)); c != 0) return c < 0 ? -1 : 1;
            i = ae;
            j = be;
            continue;
        }
        // Unsigned bytes are needed here: byte order of UTF-8 matches code point order, while a
        // signed char would put non-ASCII text before ASCII.
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool displayOrder(const QuilloTerminal& a, const QuilloTerminal& b) {
    const std::optional<std::string> wa = workspace(a), wb = workspace(b);
    // When just one has a workspace, `a` goes first exactly if it is the one without.
    if (wa.has_value() != wb.has_value()) return !wa.has_value();
    // Workspaces compare as plain text, so "w10" comes before "w2"; the digit-aware comparison
    // applies to the address alone.
    if (wa && *wa != *wb) return *wa < *wb;
    if (stateRank(a) != stateRank(b)) return stateRank(a) < stateRank(b);
    return numericCompare(a.address, b.address) < 0;
}

std::vector<QuilloTerminal> sortedForDisplay(std::vector<QuilloTerminal> terminals) {
    // Addresses such as "a07" and "a7" can tie, and the stable sort then keeps their input order.
    std::stable_sort(terminals.begin(), terminals.end(), displayOrder);
    return terminals;
}

bool isNameText(std::string_view text) { return isAddressPiece(text); }

std::optional<std::string> addressInSessionTitle(std::string_view title) {
    constexpr std::string_view prefix = "quillo ";
    if (!title.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = title.substr(prefix.size());
    if (rest.empty()) return std::nullopt;
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        if (!isAddressPiece(rest)) return std::nullopt;
    } else {
        const std::string_view second = rest.substr(slash + 1);
        // A second slash is refused: "quillo a/b" gives "a/b", "quillo a/b/c" gives nothing.
        // "quillo a/" fails below, since an empty piece is not valid.
        if (second.find('/') != std::string_view::npos) return std::nullopt;
        if (!isAddressPiece(rest.substr(0, slash)) || !isAddressPiece(second)) return std::nullopt;
    }
    return std::string(rest);
}

}  // namespace Quillo
