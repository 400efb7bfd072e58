#include "Tavrin_Kelvane/Windows/FolderDialog.hpp"

#include <QComboBox>
#include <QFileDialog>

namespace FolderDialog {

std::optional<std::string> choose(QWidget* parent, const QString& title, const QString& start, const QString& accept) {
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип:"));
    dialog.setLabelText(QFileDialog::Accept, accept);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    // The one kind a folder dialog offers is named by the toolkit.
    if (auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); kinds && kinds->count() == 1)
        kinds->setItemText(0, QStringLiteral("Папки"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

}  // namespace FolderDialog
