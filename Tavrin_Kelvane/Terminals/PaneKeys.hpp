#pragma once
// A key event of the toolkit as a terminal key press.

#include "TermCore/Screen/KeyBytes.hpp"

#include <QKeyEvent>

#include <optional>

// The key press the event stands for; nothing for a key a terminal does not send (a
// modifier alone, a key without text of its own).
std::optional<Term::KeyPress> terminalKey(const QKeyEvent& event);
