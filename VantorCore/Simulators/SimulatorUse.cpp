/*
 * Searches command text with regular expressions for signs of simulator use, boot targets and
 * device udids. devices() brings the parts together: unique() drops names shared by several
 * devices, uniquelyNamed() prepares a pattern for each remaining name, and udids() finds devices
 * addressed directly. Results are keyed by upper-case udid, so a device reached both ways appears
 * once.
 */
#include "VantorCore/Simulators/SimulatorUse.hpp"

#include "VantorCore/Text/AsciiCase.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <optional>

namespace SimulatorUse {

namespace {

// The gap in the xcodebuild pattern may not cross ';', '&' or '|', so the test action must belong
// to the same command: "xcodebuild build; npm test" does not match.
constexpr std::string_view inCommandPatterns[] = {
    R"(\bsimctl\b)",
    R"((?i)platform=(iOS|watchOS|tvOS|visionOS) Simulator|iphonesimulator|watchsimulator)",
    R"(\bxcodebuild\b[^;&|]*\btest(-without-building)?\b)",
};
// One group for each way of quoting. A bare target ends at white space, a separator or a quote, so
// a name with spaces is taken whole only when quoted.
constexpr std::string_view bootPattern = R"re(\bsimctl\s+boot\s+(?:"([^"]+)"|'([^']+)'|([^\s;&|"']+)))re";
constexpr std::string_view udidPattern =
    "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}";
// What may follow a device name in a destination specifier.
constexpr std::string_view nameEnd = R"re(($|,|"|'| -))re";

// A device of `names` whose name is unique, with the pattern of its destination form.
struct NamedDevice {
    std::string udid;
    std::string name;
    std::optional<Text::Pattern> specifier;  // absent when the pattern did not compile
};

std::vector<NamedDevice> uniquelyNamed(const std::map<std::string, std::string>& names) {
    const std::set<std::string> single = unique(names);
    std::vector<NamedDevice> found;
    for (const auto& [udid, name] : names) {
        // A name shared by two devices cannot tell which one is meant, so such devices are found
        // by udid only.
        if (!single.count(name)) continue;
        NamedDevice device{udid, name, std::nullopt};
        try {
            // The required ending keeps "iPhone 15" from matching "name=iPhone 15 Pro": the space
            // there is not followed by a hyphen.
            device.specifier.emplace("name=" + Text::Pattern::literal(name) + std::string(nameEnd));
        } catch (const Text::PatternError&) {
            // Only the quoted form can then address the device.
        }
        found.push_back(std::move(device));
    }
    return found;
}

}  // namespace

const std::set<std::string>& tools() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::set<std::string> names{"simctl", "xcodebuild", "xctest"};
    return names;
}

bool inCommand(const std::vector<std::string>& arguments) {
    // Joined first because a pattern may span arguments: "xcodebuild", "-scheme", "App", "test"
    // match together, though none does alone.
    const std::string text = Text::joined(arguments, " ");
    for (std::string_view pattern : inCommandPatterns) {
        if (Text::Pattern(pattern).foundIn(text)) return true;
    }
    return false;
}

std::vector<std::string> bootTargets(std::string_view command) {
    std::vector<std::string> targets;
    // Only a command that names simctl can boot: the others skip the expression engine.
    if (command.find("simctl") == std::string_view::npos) return targets;
    try {
        for (const Text::Pattern::Match& m : Text::Pattern(bootPattern).matches(command)) {
            for (const auto& group : m.groups) {
                // Only the group of the alternative that matched is set, and it holds the target
                // without quotes.
                if (group) {
                    targets.push_back(*group);
                    break;
                }
            }
        }
    } catch (const Text::PatternError&) {
        return {};
    }
    return targets;
}

std::vector<std::string> udids(std::string_view text) {
    std::vector<std::string> found;
    try {
        // Upper case gives one spelling for each device, whatever the command used.
        for (const Text::Pattern::Match& m : Text::Pattern(udidPattern).matches(text)) found.push_back(Text::upperASCII(m.text));
    } catch (const Text::PatternError&) {
        return {};
    }
    return found;
}

std::set<std::string> unique(const std::map<std::string, std::string>& names) {
    std::map<std::string, int> counts;
    for (const auto& entry : names) ++counts[entry.second];
    std::set<std::string> single;
    // With two udids named "iPhone 15" and one named "iPad", only "iPad" is kept.
    for (const auto& [name, count] : counts) {
        if (count == 1) single.insert(name);
    }
    return single;
}

std::map<std::string, std::string> devices(const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& names) {
    // The name patterns are made once for all arguments.
    const std::vector<NamedDevice> named = uniquelyNamed(names);
    std::map<std::string, std::string> result;
    for (const std::string& argument : arguments) {
        for (const std::string& udid : udids(argument)) {
            auto known = names.find(udid);
            // The caller's map may have lower-case keys, so that spelling is tried second. A udid
            // unknown in both is reported under itself as its name.
            if (known == names.end()) known = names.find(Text::lowerASCII(udid));
            result[udid] = known != names.end() ? known->second : udid;
        }
        for (const NamedDevice& device : named) {
            const bool specified = device.specifier && device.specifier->foundIn(argument);
            // The quoted form is a plain search, so it also works for a device without a pattern.
            // Each argument is searched alone; a name split over two arguments is not found.
            if (specified || argument.find('"' + device.name + '"') != std::string::npos) {
                // The caller's key may be in lower case; raising it makes this entry coincide with
                // one found by udid.
                result[Text::upperASCII(device.udid)] = device.name;
            }
        }
    }
    return result;
}

}  // namespace SimulatorUse
