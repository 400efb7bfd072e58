#pragma once
// stand-in until merge: the shared force-quit alert lives with the window helpers.

#include <QMessageBox>

#include <memory>
#include <string>

// The confirmation asked before a program is force-quit, ready and not shown: "Закрыть
// принудительно" (destructive, not the default: Return does not confirm) and "Отмена"
// (Escape).
std::unique_ptr<QMessageBox> forceQuitAlert(const std::string& name);
