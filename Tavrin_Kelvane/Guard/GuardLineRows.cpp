/*
 * Turns a guard state into display text and touches no widget; a state with nothing slowed or
 * paused gives empty rows.
 */
#include "Tavrin_Kelvane/Guard/GuardLineRows.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

GuardLineRows guardLineRows(const OverloadGuard& state, char decimalSeparator) {
    GuardLineRows rows;
    // Demoted processes alone give no line: slowing has to be on too.
    if (state.slowing && !state.demoted.empty())
        rows.slowed = "Ridero RE приторможены: " + std::to_string(state.demoted.size());
    for (const OverloadGuard::Paused& tree : state.paused)
        rows.paused.push_back({tree.root, "На паузе: " + tree.name + " · " + memoryStyleBytes(tree.bytes, decimalSeparator)});
    return rows;
}
