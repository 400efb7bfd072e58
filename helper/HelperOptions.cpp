/*
 * Turns the command line into a HelperOptions in one pass from left to right, starting from the
 * defaults the struct declares. Options that take a value pull the following word through one
 * small lambda, and anything unusable ends the parse with HelperUsageError. A repeated option
 * overwrites the earlier one, and so does a second action.
 */
#include "helper/HelperOptions.hpp"

#include "Platform/TextFile.hpp"

HelperOptions parseHelperOptions(const std::vector<std::string>& arguments) {
    HelperOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Moves `i` onto the value so the loop does not read it as an option. The word is taken as
        // it is: "--socket --sys" makes "--sys" the socket path.
        auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) throw HelperUsageError(word + " needs a value");
            return arguments[++i];
        };
        if (word == "--hand-back") options.action = HelperOptions::Action::handBack;
        else if (word == "--install") options.action = HelperOptions::Action::install;
        else if (word == "--uninstall") options.action = HelperOptions::Action::uninstall;
        else if (word == "--socket") options.socket = value();
        else if (word == "--sys") options.places.sys = value();
        else if (word == "--cgroup") options.places.roots.cgroup = value();
        else if (word == "--proc") options.places.roots.proc = value();
        else if (word == "--state") options.places.state = value();
        else if (word == "--system-bus") options.places.systemBus = value();
        else if (word == "--app") options.app = value();
        else if (word == "--copy-dir") options.copyFolder = value();
        else if (word == "--unit-dir") options.unitFolder = value();
        else if (word == "--polkit-dir") options.polkitFolder = value();
        else if (word == "--smartctl") {
            options.smartctl = value();
            // A relative path would depend on the folder the helper was started in.
            if (!options.smartctl.is_absolute()) throw HelperUsageError("--smartctl needs an absolute path");
        }
        else if (word == "--uid") {
            const std::string text = value();
            std::optional<uid_t> uid = TextFile::wholeNumber<uid_t>(text);
            if (!uid) throw HelperUsageError("--uid: not a user id: " + text);
            options.uid = uid;
        } else {
            throw HelperUsageError("unknown argument: " + word);
        }
    }
    return options;
}
