#pragma once
// Asking the owner before a forced quit: the force-quit alert, brought to the front and
// run modally. Only its destructive first button confirms; Return does nothing, Escape
// and "Отмена" cancel.

#include <string>

bool confirmForceQuit(const std::string& name);
