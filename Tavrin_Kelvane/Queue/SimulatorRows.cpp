/*
 * Puts together the texts of a simulator's row; the owner's device is tested first, so `inJob` is
 * read only for one the AI holds.
 */
#include "Tavrin_Kelvane/Queue/SimulatorRows.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

namespace SimulatorRows {

std::string detail(const SimLedger::Device& device, char decimalSeparator) {
    const char* holder = !device.ai ? "ваш" : device.inJob ? "ИИ, в задаче" : "ИИ, вне очереди";
    return std::string(holder) + " · " + memoryStyleBytes(device.bytes, decimalSeparator);
}

std::string failed(const std::string& name) { return "Не выключился: " + name; }

}  // namespace SimulatorRows
