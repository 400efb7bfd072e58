// explain and sensors: hidden diagnostics for the owner and the maker. They only read.

#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Readings/SMC.hpp"
#include "VantorCore/Readings/SensorCounters.hpp"
#include "VantorCore/Readings/Sensors.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/DiagnosticTexts.hpp"
#include "tavvan/PrintLine.hpp"

#include <chrono>
#include <thread>

namespace tavvan {

namespace {

int printSMCKeys() {
    const auto smc = SMC::open();
    if (!smc) return 0;
    for (const std::string& key : smc->allKeys()) {
        const auto value = smc->read(key);
        if (!value) continue;
        if (const auto number = value->number()) printLine(key + " " + value->type + " " + shortestNumber(*number));
    }
    return 0;
}

}  // namespace

int sensorsCommand(const CommandLine& line) {
    if (line.hasFlag("--keys")) return printSMCKeys();
    // One second between the counters, so the network and disk rates cover one second.
    const SensorCounters before = SensorCounters::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const SensorReport report = Sensors::read(before, SensorCounters::now());
    // The platform's plain encoder, indented, keys sorted; an empty line when a value
    // cannot be written.
    printExact(Json::toJson(report, Json::Form::reference, true).value_or(""));
    return 0;
}

int explainCommand(const CommandLine& line) {
    const auto text = line.argument(2);
    const auto pid = text ? parsePid(*text) : std::nullopt;
    if (!pid) return 2;
    printLines(Classifier::explain(*pid));

    const std::vector<QuilloTerminal> terminals = QuilloSource::readOnce(QuilloSource::defaultSocketPath(), 3.0);
    // Without terminals no walk can end at one, so the process table is not read.
    if (terminals.empty()) return 0;
    const ProcessMap table = ProcessTable::read(2.0);
    const auto parentOf = [&table](std::int32_t child) -> std::optional<std::int32_t> {
        const auto found = table.find(child);
        if (found == table.end()) return std::nullopt;
        return found->second.ppid;
    };
    if (const auto terminal = QuilloTerminal::enclosing(*pid, terminals, parentOf)) printLine(quilloLine(*terminal));
    return 0;
}

}  // namespace tavvan
