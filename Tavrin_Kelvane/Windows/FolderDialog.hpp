#pragma once
// A modal dialog that picks one existing folder, in the application's own words where the
// toolkit's dialog would show its English ones: "Отмена", and "ОК" unless the caller names
// the button that accepts.

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace FolderDialog {

// The chosen folder; none when the owner cancels or chooses nothing.
std::optional<std::string> choose(QWidget* parent, const QString& title, const QString& start,
                                  const QString& accept = QStringLiteral("ОК"));

}  // namespace FolderDialog
