#pragma once
// The settings window's "Терминал" page: on the left "Все окна" and the profiles with a
// bar to add, copy, delete a profile and make one the default; on the right the settings of
// every terminal window, the selected profile's editor, or a prompt. Every control acts at
// once. The switches start from the values stored when the page is built.

#include "Tavrin_Kelvane/Terminals/ProfileEditor.hpp"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

class CheckRow;
class QComboBox;
class QListWidget;
class QStackedLayout;
class QToolButton;
class TerminalHotkey;
class Terminals;

class TerminalSettingsView : public QWidget {
public:
    struct Links {
        Terminals& terminals;
        // Registers the chosen hot key; none: nothing is grabbed.
        TerminalHotkey* hotkey = nullptr;
        ProfileEditor::OpenBrowser openBrowser;
    };
    static constexpr const char* general = "general";

    // `start`: the row selected first ("general", a profile id, or none: the default).
    TerminalSettingsView(Links links, std::optional<std::string> start, QWidget* parent = nullptr);
    ~TerminalSettingsView() override;

    const std::optional<std::string>& selection() const { return selection_; }
    void select(std::optional<std::string> row);
    void addProfile(const TerminalProfile* source);
    void deleteSelected();
    void makeSelectedDefault();

    // The controls, for the tests.
    QListWidget* list() const { return list_; }
    QToolButton* barButton(int index) const { return bar_[index]; }
    ProfileEditor* editor() const { return editor_; }
    QWidget* generalForm() const { return general_; }
    QWidget* prompt() const { return prompt_; }
    CheckRow* framesSwitch() const { return frames_; }
    CheckRow* dimSwitch() const { return dim_; }
    CheckRow* secureSwitch() const { return secure_; }
    CheckRow* integrationSwitch() const { return integration_; }
    QComboBox* hotkeyPicker() const { return hotkey_; }
    QWidget* licenseButton() const { return license_; }

private:
    const TerminalProfile* selectedProfile() const;
    void fillList();
    void showRight();
    void syncBar();
    void storeChanged();
    QWidget* buildGeneral();
    void restyle();

    Links links_;
    // Gone when the windows went before this page (the application is ending).
    QPointer<Terminals> alive_;
    std::optional<std::string> selection_;
    QListWidget* list_ = nullptr;
    QToolButton* bar_[4] = {};
    QStackedLayout* right_ = nullptr;
    QWidget* general_ = nullptr;
    QWidget* prompt_ = nullptr;
    QWidget* editorHolder_ = nullptr;
    ProfileEditor* editor_ = nullptr;
    CheckRow* frames_ = nullptr;
    CheckRow* dim_ = nullptr;
    CheckRow* secure_ = nullptr;
    CheckRow* integration_ = nullptr;
    QComboBox* hotkey_ = nullptr;
    QWidget* license_ = nullptr;
    bool filling_ = false;
};
