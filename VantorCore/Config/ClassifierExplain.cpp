// The explanation of one live process: reads the process table and the stored
// configuration itself.

#include "VantorCore/Config/Classifier.hpp"

#include "VantorCore/Readings/ProcessTable.hpp"

#include <unistd.h>

std::string Classifier::explain(std::int32_t pid, const std::set<std::int32_t>& guests) {
    ProcessMap table = ProcessTable::read(2.0);
    if (!table.contains(pid)) return "no such pid";
    Classifier classifier(VantorConfig::load(), std::move(table), ::getpid(), guests);
    classifier.catalogue = AppRoots::shared().current();
    return explain(pid, classifier);
}
