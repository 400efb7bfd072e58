#pragma once
// The window "Цветовые схемы": searches and filters the schemes, shows the selected one and
// previews it on the window it was opened for, imports and exports scheme files, and
// "Применить" writes the choice. One window per session-host client, kept after closing;
// every opening starts over with a new model. Closing it any other way than by
// "Применить" puts the previewed panes back.

#include "Tavrin_Kelvane/Terminals/SchemeBrowserModel.hpp"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class Terminals;

class TerminalSchemeWindow : public QWidget {
public:
    explicit TerminalSchemeWindow(Terminals& terminals);
    ~TerminalSchemeWindow() override;

    // Opens the browser: for `profileID`'s slot (no window then), else for the current
    // terminal window. An opening in progress is restored first.
    void open(std::optional<std::string> profileID, std::optional<TerminalProfiles::Slot> slot);
    SchemeBrowserModel* model() const { return model_.get(); }

    // Seams: the file dialogs (none: cancelled), the beep of a failed export and the alert
    // of a failed import.
    std::function<std::optional<std::filesystem::path>()> chooseImportFile;
    std::function<std::optional<std::filesystem::path>(const QString& proposedName)> chooseExportFile;
    std::function<void()> beep;
    std::function<void()> importFailed;

    // The controls, for the tests.
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* filterButton(SchemeBrowserModel::Filter filter) const;
    QListWidget* list() const { return list_; }
    QComboBox* choicePicker() const { return choice_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    QAbstractButton* importButton() const { return import_; }
    QAbstractButton* licenseButton() const { return license_; }
    QWidget* detail() const { return detail_; }

    void importScheme();
    void exportScheme(SchemeFormat format);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void fillList();
    void showDetail();
    void syncControls();

    Terminals& terminals_;
    std::unique_ptr<SchemeBrowserModel> model_;
    QWidget* content_ = nullptr;
    QLineEdit* search_ = nullptr;
    QAbstractButton* filters_[3] = {};
    QListWidget* list_ = nullptr;
    QWidget* detail_ = nullptr;
    QComboBox* choice_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QAbstractButton* import_ = nullptr;
    QAbstractButton* license_ = nullptr;
    bool placed_ = false;
    bool filling_ = false;
};
