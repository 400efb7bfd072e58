/*
 * Runs Qt's file dialog as a folder picker and relabels it before it opens. The labels are looked
 * up by their Russian text, so a key passed to text has to match the table's first column exactly.
 */
#include "Tavrin_Kelvane/Windows/FolderDialog.hpp"

#include <QComboBox>
#include <QFileDialog>

#include <array>

namespace FolderDialog {

namespace {

// Columns are Russian, English and Hebrew; the Russian one doubles as the key.
constexpr std::array<Language::TextRow, 5> texts{{
    {"Папка:", "Look in:", "תיקייה:"},
    {"Имя:", "Name:", "שם:"},
    {"Тип:", "Type:", "סוג:"},
    {"Отмена", "Cancel", "ביטול"},
    {"Папки", "Folders", "תיקיות"},
}};

QString text(std::string_view russian, AppLanguage language) {
    return QString::fromStdString(Language::fromTable(texts, russian, language));
}

}  // namespace

std::optional<std::string> choose(QWidget* parent, const QString& title, const QString& start, const QString& accept,
                                  AppLanguage language) {
    QFileDialog dialog(parent, title, start);
    // Has to come before the relabelling: the combo box looked up below belongs to Qt's own dialog
    // and would not be there in a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (language == AppLanguage::he) dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setFileMode(QFileDialog::Directory);
    // Takes effect only in the Directory mode, which is set just before.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn, text("Папка:", language));
    dialog.setLabelText(QFileDialog::FileName, text("Имя:", language));
    dialog.setLabelText(QFileDialog::FileType, text("Тип:", language));
    dialog.setLabelText(QFileDialog::Accept, accept);
    dialog.setLabelText(QFileDialog::Reject, text("Отмена", language));
    // The one kind a folder dialog offers is named by the toolkit.
    if (auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); kinds && kinds->count() == 1)
        kinds->setItemText(0, text("Папки", language));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog can still carry no path; that counts as no choice, so a returned string
    // is never empty.
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

}  // namespace FolderDialog
