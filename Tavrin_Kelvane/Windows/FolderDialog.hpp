#pragma once
// A modal dialog that picks one existing folder, in the application's own words where the
// toolkit's dialog would show its English ones: its labels, "Отмена", and "ОК" unless the
// caller names the button that accepts, all in the window's language (Hebrew laid out
// right to left). It is always the toolkit's own dialog, never the desktop's, which would
// speak the desktop's language instead.

#include "VantorCore/Text/AppLanguage.hpp"

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace FolderDialog {

// The chosen folder; none when the owner cancels or chooses nothing.
std::optional<std::string> choose(QWidget* parent, const QString& title, const QString& start,
                                  const QString& accept = QStringLiteral("ОК"), AppLanguage language = AppLanguage::ru);

}  // namespace FolderDialog
