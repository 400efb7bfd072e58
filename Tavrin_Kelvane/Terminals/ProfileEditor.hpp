#pragma once
// The form that edits one terminal profile: name, font, colour schemes, cursor, keys and
// scrollback, start folder and command, badge and output triggers. No Save or Cancel:
// every change of its working copy goes to the profile store at once. Schemes are chosen
// in the scheme browser; when the store's copy of the profile gets another scheme, the
// form takes it over.

#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CheckRow;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class ProfileEditor : public QWidget {
public:
    using OpenBrowser = std::function<void(const std::string& profileID, TerminalProfiles::Slot slot)>;

    ProfileEditor(TerminalProfiles& store, TerminalProfile profile, OpenBrowser openBrowser, QWidget* parent = nullptr);

    const TerminalProfile& profile() const { return profile_; }
    // The store published its profiles: takes over a changed scheme or light scheme.
    void storeChanged();

    // The rows of the pickers for a stored value: the fixed list, with the value added
    // (and sorted in) when it is not there.
    static std::vector<std::int64_t> sizeRows(double fontSize);
    static std::vector<std::int64_t> scrollbackRows(std::int64_t lines);
    // Line spacing in whole percent: shown value (110 without one) and the rows.
    static std::int64_t spacingPercent(std::optional<double> lineSpacing);
    static std::vector<std::int64_t> spacingRows(std::optional<double> lineSpacing);
    static QString percentText(std::int64_t percent);
    // The installed fixed-pitch families, found once per run.
    static const std::vector<QString>& monospacedFamilies();

    // The controls, for the tests.
    QLineEdit* nameField() const { return name_; }
    QComboBox* fontPicker() const { return font_; }
    QComboBox* sizePicker() const { return size_; }
    QComboBox* spacingPicker() const { return spacing_; }
    CheckRow* lightSwitch() const { return light_; }
    QPushButton* schemeButton() const { return schemeButton_; }
    QPushButton* lightSchemeButton() const { return lightButton_; }
    QComboBox* cursorPicker() const { return cursor_; }
    QComboBox* scrollbackPicker() const { return scrollback_; }
    QComboBox* directoryPicker() const { return directory_; }
    QLineEdit* pathField() const { return path_; }
    QWidget* triggerRows() const { return triggers_; }
    QPushButton* addTriggerButton() const { return addTrigger_; }

private:
    void changed();
    void fillSchemes();
    void fillTriggers();
    QPushButton* schemeRowButton(const std::string& name, TerminalProfiles::Slot slot);

    TerminalProfiles& store_;
    TerminalProfile profile_;
    OpenBrowser openBrowser_;
    QLineEdit* name_ = nullptr;
    QComboBox* font_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* spacing_ = nullptr;
    QVBoxLayout* schemeRows_ = nullptr;
    CheckRow* light_ = nullptr;
    QPushButton* schemeButton_ = nullptr;
    QPushButton* lightButton_ = nullptr;
    QWidget* lightRow_ = nullptr;
    QComboBox* cursor_ = nullptr;
    QComboBox* scrollback_ = nullptr;
    QComboBox* directory_ = nullptr;
    QLineEdit* path_ = nullptr;
    QWidget* pathRow_ = nullptr;
    QWidget* triggers_ = nullptr;
    QPushButton* addTrigger_ = nullptr;
};
