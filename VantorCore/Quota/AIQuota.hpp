#pragma once
// What is left of the owner's AI subscriptions: one provider per assistant (Claude,
// Codex, agy), each with the usage windows it reports. Plain values: no I/O, no clock
// (the time is always passed in). Stored as "quota.json" in the data directory.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A failed reading of a quota; `message` is short English text and is what the
// provider's `error` then holds.
struct QuotaError {
    std::string message;
    explicit QuotaError(std::string text = {}) : message(std::move(text)) {}
    friend bool operator==(const QuotaError&, const QuotaError&) = default;
};

// Either a result or the reason there is none.
template <class T> using QuotaResult = std::variant<T, QuotaError>;

struct AIQuota {
    struct Window {
        enum class Kind {
            fiveHour,  // "fiveHour": the rolling five-hour window
            week,      // "week": the weekly window
        };

        Kind kind = Kind::fiveHour;
        // The model or product family the window is limited to; absent for the whole account.
        std::optional<std::string> scope;
        // Percent of the allowance still free: 100 nothing used, 0 used up.
        int remaining = 0;
        std::optional<Date> resets;

        Window() = default;
        // `remaining` is limited to 0...100.
        Window(Kind kind, std::optional<std::string> scope, std::int64_t remaining, std::optional<Date> resets = {});

        // The kind's raw value, "|", then the scope or nothing: "fiveHour|", "week|model-x".
        std::string id() const;

        friend bool operator==(const Window&, const Window&) = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("kind", self.kind)("scope", self.scope)("remaining", self.remaining)("resets", self.resets);
        }
    };

    // A window's state at some time.
    struct WindowState {
        enum class Kind {
            known,         // `remaining` is current
            needsRefresh,  // the window reset after it was read
            unknown,       // the provider was never read
        };
        Kind kind = Kind::unknown;
        int remaining = 0;  // only for known

        static WindowState known(int percent) { return {Kind::known, percent}; }
        static WindowState needsRefresh() { return {Kind::needsRefresh, 0}; }
        static WindowState unknown() { return {Kind::unknown, 0}; }
        friend bool operator==(const WindowState&, const WindowState&) = default;
    };

    struct Provider {
        std::string id;
        std::vector<Window> windows;  // of the last good reading, in the parser's order
        std::optional<Date> readAt;   // when `windows` were read; absent: never read
        std::optional<std::string> error;  // why the last reading failed
        std::optional<Date> triedAt;  // when a reading was last attempted

        Provider(std::string idOf = {}, std::vector<Window> windowsOf = {}, std::optional<Date> readAtOf = {},
                 std::optional<std::string> errorOf = {}, std::optional<Date> triedAtOf = {})
            : id(std::move(idOf)), windows(std::move(windowsOf)), readAt(readAtOf), error(std::move(errorOf)),
              triedAt(triedAtOf) {}

        // "Claude", "Codex", "Gemini" (agy); any other id as it is.
        std::string name() const;
        WindowState state(const Window& window, Date now) const;
        // The windows to present: those without a scope (all, when every window has
        // one), five-hour windows before weekly ones.
        std::vector<Window> main() const;
        // The main window with the least left among the known ones; the first on a tie.
        std::optional<Window> tightest(Date now) const;

        friend bool operator==(const Provider&, const Provider&) = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("id", self.id)("windows", self.windows)("readAt", self.readAt)("error", self.error)("triedAt",
                                                                                                 self.triedAt);
        }
    };

    std::vector<Provider> providers;

    // The provider ids the system reads, in this order.
    static const std::vector<std::string>& knownProviders();

    // The first provider with exactly this id.
    const Provider* operator[](std::string_view id) const;

    friend bool operator==(const AIQuota&, const AIQuota&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("providers", self.providers); }

    // Reading the assistants' answers (pure; failures come back as QuotaError).

    // The text of Claude's JSON answer envelope.
    static QuotaResult<std::string> claudeText(std::string_view json);
    // Claude's "Current …: N% used, resets …" lines; a non-empty list of windows.
    static QuotaResult<std::vector<Window>> parseClaude(std::string_view text, Date now);
    // agy's tab-separated limits table; a non-empty list of windows.
    static QuotaResult<std::vector<Window>> parseAgy(std::string_view text);

    struct CodexReading {
        std::vector<Window> windows;  // never empty
        std::optional<Date> at;       // the time stamp of the line they came from
    };
    // The last line of a Codex session-log tail that carries rate limits.
    static std::optional<CodexReading> parseCodex(std::string_view tail);

    // The first percentage in `text`: the number right before its first "%", rounded
    // half away from zero. Absent without one, and for a number beyond the 64-bit range.
    static std::optional<std::int64_t> percent(std::string_view text);
    // A reset time as Claude words it ("5pm (Europe/Berlin)", "Jan 9 at 9am") as a date,
    // in the zone the text names, else the system's time zone.
    static std::optional<Date> resetDate(std::string_view text, Date now);
    // The same with `systemZone` (an IANA identifier) standing for the system's zone.
    static std::optional<Date> resetDate(std::string_view text, Date now, const std::string& systemZone);
};

std::string_view rawValue(AIQuota::Window::Kind kind);
void jsonEncode(Json::Writer& w, const AIQuota::Window::Kind& kind);
// Throws JsonError on any text other than "fiveHour" and "week".
void jsonDecode(const Json::Value& v, AIQuota::Window::Kind& kind);
