/*
 * Works out whether the desktop wants reduced motion and how far it enlarges text, by putting
 * questions to several sources in turn until one gives a usable answer. systemSources() gathers
 * the places to look from the environment, and read() works from whatever Sources it is handed.
 * Within read() a single Portal serves both settings and remembers between questions that it is an
 * old one or gone; the gsettings program and the kdeglobals files come into play when it has not
 * decided. An absent optional means "no answer here, go on", while a false or a zero is an answer.
 */
#include "Platform/DesktopPreferences.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/SdBus.hpp"
#include "Platform/SecretService.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace DesktopPreferences {

namespace {

constexpr const char* gnomeInterface = "org.gnome.desktop.interface";

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Accepts a text when the whole of it, apart from blanks around it, is one finite number: "1.25\n"
// gives 1.25, while "1.25x", "1,25" and an empty text give nothing. from_chars ignores the locale,
// so the decimal sign is a point in any language. It also reads "inf" and "nan", hence the test
// for finiteness.
std::optional<double> number(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// One setting as the portal answered it: a flag, or a number (also one written as text).
struct Answer {
    std::optional<bool> flag;
    std::optional<double> number;
};

// The value of a reply holding a variant (ReadOne), or a variant in a variant (Read).
std::optional<Answer> answerOf(const SdBus::Api& f, SdBus::sd_bus_message* reply) {
    // A ReadOne reply, a variant holding say a "b", is read in the first round. A Read reply, a
    // variant holding a variant, spends the first round stepping inside and is read in the second.
    // A third level is given up as no answer.
    for (int depth = 0; depth < 2; ++depth) {
        char type = 0;
        const char* contents = nullptr;
        if (f.messagePeekType(reply, &type, &contents) <= 0 || type != 'v' || !contents) return std::nullopt;
        const std::string inner = contents;
        if (f.messageEnterContainer(reply, 'v', inner.c_str()) <= 0) return std::nullopt;
        if (inner == "v") continue;
        Answer answer;
        if (inner == "b") {
            int value = 0;
            if (f.messageRead(reply, "b", &value) > 0) answer.flag = value != 0;
        } else if (inner == "d") {
            double value = 0;
            if (f.messageRead(reply, "d", &value) > 0 && std::isfinite(value)) answer.number = value;
        } else if (inner == "u") {
            std::uint32_t value = 0;
            if (f.messageRead(reply, "u", &value) > 0) answer.number = value;
        } else if (inner == "i") {
            std::int32_t value = 0;
            if (f.messageRead(reply, "i", &value) > 0) answer.number = value;
        } else if (inner == "s") {
            const char* value = nullptr;
            if (f.messageRead(reply, "s", &value) > 0 && value) answer.number = number(value);
        }
        // A type not handled above gives an Answer with both fields empty, so callers must test
        // the field they want as well as the optional around it.
        return answer;
    }
    return std::nullopt;
}

// The settings portal, asked one setting at a time; once it is not there (no bus, no
// portal, no answer in time) it is not asked again.
class Portal {
public:
    // The timeout is kept in µs and is at least 1 ms: 1 second becomes 1000000 and 0 becomes 1000.
    // The floor matters because sd-bus takes a timeout of 0 as a request for its own, much longer
    // default. A failed connection leaves bus_ null, which read() treats as no portal.
    Portal(const std::string& address, double seconds) : timeout_(static_cast<std::uint64_t>(std::max(seconds, 0.001) * 1e6)) {
        if (address.empty()) return;
        try {
            bus_ = std::make_unique<SdBus::Connection>(address);
        } catch (const SdBus::SdBusError&) {
        }
    }

    std::optional<Answer> read(const char* space, const char* key) {
        while (bus_) {
            try {
                SdBus::Message request = bus_->methodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                          "org.freedesktop.portal.Settings", oldPortal_ ? "Read" : "ReadOne");
                SdBus::check(bus_->functions().messageAppend(request.get(), "ss", space, key), "portal request");
                SdBus::Message reply = bus_->call(request, timeout_);
                return answerOf(bus_->functions(), reply.get());
            } catch (const SdBus::SdBusError& e) {
                // The tests below rely on the error's text beginning with its D-Bus error name.
                const std::string_view what = e.what();
                if (what.starts_with("org.freedesktop.portal.Error.NotFound")) return std::nullopt;
                // A portal older than ReadOne answers Read, with the value in one more variant.
                if (!oldPortal_ && what.starts_with("org.freedesktop.DBus.Error.UnknownMethod")) {
                    // Kept for later questions too, which then begin with Read. It also bounds the
                    // loop: a second UnknownMethod falls through to the reset below.
                    oldPortal_ = true;
                    continue;
                }
                // Other errors, a timeout among them, drop the connection. That ends this loop and
                // makes later questions return at once instead of waiting out the timeout again.
                bus_.reset();
            }
        }
        return std::nullopt;
    }

private:
    std::uint64_t timeout_;
    std::unique_ptr<SdBus::Connection> bus_;
    bool oldPortal_ = false;
};

std::optional<std::string> gsettingsValue(const Sources& sources, const char* key) {
    if (sources.gsettings.empty()) return std::nullopt;
    Bounded::Options options;
    options.outputLimit = 4096;
    const Bounded::Result run = Bounded::run(sources.gsettings, {"get", gnomeInterface, key}, sources.seconds, options);
    if (run.status != 0) return std::nullopt;
    return run.output;
}

std::optional<double> kdeFactor(const Sources& sources) {
    // A file that cannot be read, lacks the key or holds an unusable value passes the question on
    // to the next, so a good value in an earlier file hides those after it.
    for (const std::filesystem::path& file : sources.kdeGlobals) {
        if (std::optional<std::string> text = Files::read(file))
            if (std::optional<double> factor = kdeAnimationFactor(*text)) return factor;
    }
    return std::nullopt;
}

using Question = std::function<std::optional<bool>()>;

}  // namespace

std::optional<bool> gsettingsFlag(std::string_view output) {
    output = trimmed(output);
    if (output == "true") return true;
    if (output == "false") return false;
    return std::nullopt;
}

std::optional<double> gsettingsNumber(std::string_view output) { return number(output); }

std::optional<double> kdeAnimationFactor(std::string_view text) {
    bool inGroup = false;
    std::optional<double> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Any other header closes the group, so the same key under a different group is not
            // taken.
            inGroup = line == "[KDE]";
            continue;
        }
        if (!inGroup) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = trimmed(line.substr(0, equals));
        // A key may carry flags such as "[$i]" (immutable).
        if (const std::size_t flags = key.find('['); flags != std::string_view::npos) key = trimmed(key.substr(0, flags));
        // Assigned rather than returned, so the last line for the key wins: 1 followed by 0 gives
        // 0, and a last value that is not a number leaves nothing found.
        if (key == "AnimationDurationFactor") found = number(line.substr(equals + 1));
    }
    return found;
}

double validTextScale(double scale) {
    // Tested before clamping, which would hand a NaN back unchanged and turn infinity into 3.
    if (!std::isfinite(scale)) return 1.0;
    return std::clamp(scale, 0.5, 3.0);
}

Sources systemSources() {
    Sources sources;
    sources.busAddress = SecretService::sessionBusAddress();
    sources.gsettings = ProgramPath::find("gsettings");
    sources.kdeGlobals.push_back(Paths::configHome() / "kdeglobals");
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view rest = dirs && *dirs ? dirs : "/etc/xdg";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Empty and relative entries are skipped: "/a::b:/c" adds /a/kdeglobals and /c/kdeglobals,
        // in that order.
        if (!dir.empty() && dir.front() == '/') sources.kdeGlobals.push_back(std::filesystem::path(dir) / "kdeglobals");
    }
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    for (std::string_view names = desktop ? desktop : ""; !names.empty();) {
        const std::size_t colon = names.find(':');
        if (names.substr(0, colon) == "KDE") sources.kdeFirst = true;
        names = colon == std::string_view::npos ? std::string_view() : names.substr(colon + 1);
    }
    return sources;
}

Preferences read(const Sources& sources) {
    Preferences preferences;
    Portal portal(sources.busAddress, sources.seconds);

    // The first source that says whether motion is wanted decides; the freedesktop
    // appearance's "no preference" (0) leaves it to the others.
    std::vector<Question> motion;
    motion.push_back([&]() -> std::optional<bool> {
        const std::optional<Answer> a = portal.read("org.freedesktop.appearance", "reduced-motion");
        // Just a 1 decides here. An Answer without a number compares unequal to 1.0 and so counts
        // as silence.
        if (a && a->number == 1.0) return true;
        return std::nullopt;
    });
    const Question portalGnome = [&]() -> std::optional<bool> {
        const std::optional<Answer> a = portal.read(gnomeInterface, "enable-animations");
        if (!a || !a->flag) return std::nullopt;
        return !*a->flag;
    };
    const Question portalKde = [&]() -> std::optional<bool> {
        const std::optional<Answer> a = portal.read("org.kde.kdeglobals.KDE", "AnimationDurationFactor");
        if (!a || !a->number) return std::nullopt;
        // A factor of 0 asks for reduced motion; 0.5 says motion is wanted, which is also a
        // decision and stops the search.
        return *a->number <= 0;
    };
    const Question gnome = [&]() -> std::optional<bool> {
        const std::optional<std::string> out = gsettingsValue(sources, "enable-animations");
        const std::optional<bool> on = out ? gsettingsFlag(*out) : std::nullopt;
        if (!on) return std::nullopt;
        return !*on;
    };
    const Question kde = [&]() -> std::optional<bool> {
        const std::optional<double> factor = kdeFactor(sources);
        if (!factor) return std::nullopt;
        return *factor <= 0;
    };
    if (sources.kdeFirst) {
        // Whichever desktop leads, both portal questions come before the file and the program. The
        // order matters when sources disagree: with a KDE factor of 0 and GNOME's animations on,
        // this order reduces motion and the other does not.
        motion.insert(motion.end(), {portalKde, portalGnome, kde, gnome});
    } else {
        motion.insert(motion.end(), {portalGnome, portalKde, gnome, kde});
    }
    for (const Question& ask : motion) {
        if (std::optional<bool> reduce = ask()) {
            preferences.reduceMotion = *reduce;
            break;
        }
    }

    std::optional<double> scale;
    if (std::optional<Answer> a = portal.read(gnomeInterface, "text-scaling-factor")) scale = a->number;
    // Also reached when the portal answered with something that is not a number.
    if (!scale) {
        if (std::optional<std::string> out = gsettingsValue(sources, "text-scaling-factor")) scale = gsettingsNumber(*out);
    }
    if (scale) preferences.textScale = validTextScale(*scale);
    return preferences;
}

}  // namespace DesktopPreferences
