// `tavvan notch`: a script's own progress line in the notch companion app: start, update,
// done and list.

#include "VantorCore/Companion/NotchActivities.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavvan {

namespace {

// Options that take the next word as their value. plainWords skips both, so a new option with a
// value has to be added here, or its value would end up in the title or be taken for the id.
const char* const valued[] = {"--id", "--title", "--detail", "--percent", "--for"};

// The plain words after the sub-command word: option values and other "--" words left out.
std::vector<std::string> plainWords(const CommandLine& line) {
    std::vector<std::string> words;
    const auto& all = line.arguments();
    // Index 2 holds the sub-command word, so the free words start at 3. In "start Nightly
    // --percent 40 backup" the words kept are "Nightly" and "backup"; a word with a single dash,
    // such as "-x", does not count as an option and is kept.
    for (std::size_t i = 3; i < all.size(); ++i) {
        if (std::find(std::begin(valued), std::end(valued), all[i]) != std::end(valued)) {
            ++i;
        } else if (all[i].rfind("--", 0) != 0) {
            words.push_back(all[i]);
        }
    }
    return words;
}

// A percent option's value: a decimal integer with an optional sign, else -1 (refused).
std::int64_t percentValue(std::string_view text) {
    // from_chars takes a minus but no plus, so one plus is cut here: "+40" gives 40, while "++40"
    // is refused. "40%" gives -1 because the end pointer stops short of the text's end, and a
    // number too large for 64 bits because of the error code.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '+' || error != std::errc() || end != text.data() + text.size()) return -1;
    return value;
}

int refused(NotchActivities::Refusal refusal) {
    switch (refusal) {
    case NotchActivities::Refusal::noTitle:
        printLine("A title is needed: tavvan notch start \"Nightly backup\"");
        return 2;
    case NotchActivities::Refusal::unknown:
        printLine("No running entry with this id (it may have ended or its time ran out).");
        return 1;
    case NotchActivities::Refusal::badPercent: break;
    }
    printLine("--percent takes a number from 0 to 100.");
    return 2;
}

std::string lineText(const NotchActivity& line, Date now) {
    std::string text = line.id + "  " + std::string(stateWord(line.state)) + "  " + line.title;
    if (line.percent) text += "  " + std::to_string(*line.percent) + "%";
    if (line.detail) text += "  (" + *line.detail + ")";
    // Part minutes are cut off, so 150 seconds read as 2 min, and an entry past its time reads 0
    // rather than a negative number.
    const double minutes = std::trunc(Clock::secondsBetween(now, line.expires) / 60);
    return text + "  leaves in " + std::to_string(static_cast<long long>(std::max(0.0, minutes))) + " min";
}

int list(const CommandLine& line) {
    const Date now = Clock::now();
    const std::vector<NotchActivity> lines = NotchActivities::current(now, NotchActivities::url());
    // Checked before the empty case, so that a script asking for JSON gets an empty array and not
    // the sentence meant for people.
    if (line.hasFlag("--json")) {
        Json::Writer w(Json::Form::agent);
        w.beginArray();
        for (const NotchActivity& a : lines) {
            w.beginObject();
            w.key("id"), w.text(a.id);
            w.key("title"), w.text(a.title);
            w.key("state"), w.text(stateWord(a.state));
            w.key("started"), w.integer(static_cast<std::int64_t>(std::trunc(Clock::secondsSince1970(a.started))));
            w.key("expires"), w.integer(static_cast<std::int64_t>(std::trunc(Clock::secondsSince1970(a.expires))));
            // A missing value leaves its key out instead of writing null. The comma operator keeps
            // key and value under the one if.
            if (a.detail) w.key("detail"), w.text(*a.detail);
            if (a.percent) w.key("percent"), w.integer(*a.percent);
            w.endObject();
        }
        w.endArray();
        printExact(w.finish(true).value_or("[]"));
        return 0;
    }
    if (lines.empty()) printLine("Nothing: no script has an entry now.");
    for (const NotchActivity& a : lines) printLine(lineText(a, now));
    return 0;
}

}  // namespace

int notchCommand(const CommandLine& line) {
    std::optional<std::int64_t> percent;
    // Text that is no number becomes -1 and is passed on, so it is out of range rather than
    // looking as if the option had not been given.
    if (std::optional<std::string> value = line.argumentAfter("--percent")) percent = percentValue(*value);
    std::optional<double> life;
    if (std::optional<std::string> value = line.argumentAfter("--for")) {
        life = NotchActivities::life(*value);
        // Tested before the sub-command is looked at, so a bad --for ends with status 2 for list
        // too.
        if (!life) {
            printLine("--for takes a time such as 90s, 45m or 2h.");
            return 2;
        }
    }
    const std::string word = line.argument(2).value_or("");
    // In `tavvan notch --json` the option stands where the sub-command would, hence the third
    // test.
    if (word.empty() || word == "list" || word == "--json") return list(line);
    const std::vector<std::string> words = plainWords(line);
    const Date now = Clock::now();
    const std::filesystem::path file = NotchActivities::url();
    NotchActivities::Outcome outcome;
    try {
        if (word == "start") {
            outcome = NotchActivities::start(line.argumentAfter("--id"), Text::joined(words, " "),
                                             line.argumentAfter("--detail"), percent, life, now, file);
            // Only the id is printed, so a script can capture it and pass it to update and done.
            if (const auto* started = std::get_if<NotchActivity>(&outcome)) printLine(started->id);
        } else if (word == "update") {
            if (words.empty()) {
                printLine("tavvan notch update ID [--title TEXT] [--detail TEXT] [--percent N] [--for 45m]");
                return 2;
            }
            // Only the first plain word is used, as the id; a new title comes from --title alone.
            outcome = NotchActivities::update(words[0], line.argumentAfter("--title"), line.argumentAfter("--detail"),
                                              percent, life, now, file);
            if (std::holds_alternative<NotchActivity>(outcome)) printLine("Updated.");
        } else if (word == "done") {
            if (words.empty()) {
                printLine("tavvan notch done ID [--failed] [--detail TEXT]");
                return 2;
            }
            outcome = NotchActivities::end(words[0], line.hasFlag("--failed"), line.argumentAfter("--detail"), now,
                                           file);
            if (std::holds_alternative<NotchActivity>(outcome)) printLine("Ended.");
        } else {
            printLine("tavvan notch start TITLE | update ID | done ID | list   (tavvan help)");
            return 2;
        }
    } catch (const NotchActivities::NotchError& error) {
        printLine(error.what());
        return 1;
    }
    // The branches that leave outcome unset have returned by now, so it holds either the entry or
    // the refusal.
    if (const auto* refusal = std::get_if<NotchActivities::Refusal>(&outcome)) return refused(*refusal);
    return 0;
}

}  // namespace tavvan
