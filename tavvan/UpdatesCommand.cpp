// `tavvan updates`: which installed apps have a newer version.

#include "VantorCore/Updates/RemoteUpdates.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

namespace tavvan {

int updatesCommand(const CommandLine& line) {
    const RemoteUpdates report = currentAppUpdates();
    if (line.hasFlag("--json")) {
        std::optional<std::string> json = Json::toJson(report, Json::Form::wire);
        printExact(json.value_or("{}"));
        return 0;
    }
    for (const std::string& text : reportLines(report)) printLine(text);
    return 0;
}

}  // namespace tavvan
