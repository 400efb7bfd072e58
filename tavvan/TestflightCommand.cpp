// `tavvan testflight`: the App Store Connect key's ids and watches on uploaded builds.

#include "Platform/Files.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Updates/ActivityLife.hpp"
#include "VantorCore/Updates/TestFlightWatches.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <sys/stat.h>

namespace tavvan {

namespace {

// The words after "testflight", by position.
std::vector<std::string> operandsOf(const CommandLine& line) {
    // The first two arguments are the program and "testflight". So "tavvan testflight key A B"
    // gives key, A, B, and the subcommand is at index 0 in every function below. The size check
    // keeps begin() + 2 within the list.
    const auto& all = line.arguments();
    return all.size() > 2 ? std::vector<std::string>(all.begin() + 2, all.end()) : std::vector<std::string>{};
}

bool startsWithDashes(const std::string& word) { return word.rfind("--", 0) == 0; }

// Asks again on each call, so a call after saveKey judges the key just saved.
bool usable() { return TestFlight::Client::configured().has_value(); }

int status() {
    std::optional<TestFlight::Key> key = TestFlight::loadKey();
    if (!key) {
        printLine("No App Store Connect key: TestFlight apps are listed without a check.");
    } else if (usable()) {
        printLine("Key " + key->keyID + ": ready.");
    } else {
        printLine("Key " + key->keyID + ": its .p8 is missing or unreadable (" + key->path() + ").");
    }
    return 0;
}

// Checks the operands, then that the .p8 is there, and only then saves. The id must be checked
// before path() is used, since the path is built from it.
int key(const std::vector<std::string>& words) {
    // The key id becomes part of a file name: letters and digits only.
    if (words.size() != 3 || !TestFlight::validKeyID(words[1])) {
        printLine("tavvan testflight key KEY_ID ISSUER_ID");
        return 2;
    }
    const TestFlight::Key k{words[1], words[2]};
    struct stat st {};
    // This tells only that something exists at the path; whether it reads as a key is found out by
    // usable() after the save.
    if (::stat(k.path().c_str(), &st) != 0) {
        printLine("No " + k.path() + ": put the key's .p8 there first.");
        return 1;
    }
    TestFlight::saveKey(k);
    // The ids stay saved and the exit status is 0 in both cases, so only the text tells them
    // apart.
    printLine(usable() ? "Saved: TestFlight builds of this team's apps are checked."
                       : "Saved, but the .p8 could not be read as a key.");
    return 0;
}

// The name is every word from the third up to the first one with dashes: "watch ID My App --for
// 2h" gives "My App". Words after a flag are not part of it, so with "--for 2h My App" the name is
// empty.
int watch(const CommandLine& line, const std::vector<std::string>& words) {
    if (words.size() < 2 || startsWithDashes(words[1])) {
        printLine("tavvan testflight watch BUNDLE_ID [NAME] [--for 1h]");
        return 2;
    }
    // Stays empty without --for, and is passed to add that way. A value that cannot be read ends
    // the command before any watch is stored.
    std::optional<double> life;
    if (std::optional<std::string> value = line.argumentAfter("--for")) {
        life = NotchActivities::life(*value);
        if (!life) {
            printLine("--for takes a time such as 45m or 2h.");
            return 2;
        }
    }
    std::vector<std::string> name;
    for (size_t i = 2; i < words.size() && !startsWithDashes(words[i]); ++i) name.push_back(words[i]);
    TestFlightWatches::add(words[1], Text::joined(name, " "), life, Clock::now(), TestFlightWatches::url());
    // The watch is already stored here; a missing key changes the message, not the exit status.
    if (usable()) printLine("Watching " + words[1] + ".");
    else
        printLine("Watching " + words[1] +
                  ", but there is no App Store Connect key yet (tavvan testflight key KEY_ID ISSUER_ID): nothing can be asked.");
    return 0;
}

// The result of remove is not looked at, so the message is the same whether or not the id was
// watched.
int unwatch(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        printLine("tavvan testflight unwatch BUNDLE_ID");
        return 2;
    }
    TestFlightWatches::remove(words[1], Clock::now(), TestFlightWatches::url());
    printLine("Not watched any more.");
    return 0;
}

int watching() {
    const std::vector<TestFlightWatch> list = TestFlightWatches::current(Clock::now(), TestFlightWatches::url());
    if (list.empty()) printLine("No upload is watched.");
    for (const TestFlightWatch& w : list) printLine(TestFlightWatches::line(w));
    return 0;
}

}  // namespace

// A file error in a subcommand becomes one line and exit status 1. An unknown word, like no word
// at all, ends in status(), which stands outside the try, so an error there goes on to the caller.
int testflightCommand(const CommandLine& line) {
    const std::vector<std::string> words = operandsOf(line);
    const std::string sub = words.empty() ? "" : words.front();
    try {
        if (sub == "key") return key(words);
        if (sub == "off") {
            // Saving no key is how the key is removed; the path() file is left alone.
            TestFlight::saveKey(std::nullopt);
            printLine("Removed: TestFlight apps are listed without a check. The .p8 was not touched.");
            return 0;
        }
        if (sub == "watch") return watch(line, words);
        if (sub == "unwatch") return unwatch(words);
        if (sub == "watching") return watching();
    } catch (const Files::FileError& e) {
        printLine(std::string("tavvan testflight: ") + e.what());
        return 1;
    }
    return status();
}

}  // namespace tavvan
