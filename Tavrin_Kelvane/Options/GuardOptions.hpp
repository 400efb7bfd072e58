#pragma once
// The options of the overload guard: whether it also slows and pauses the simulators AI
// jobs use, and the memory ceiling one AI program may reach, with a warning while the
// privileged helper that sets ceilings is not ready. "Другой…" opens the custom ceiling
// editor and leaves the picker on the stored ceiling until the editor is accepted.

#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "VantorCore/Fans/FanController.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class CeilingEditor;
class CheckRow;
class HelperNeededLine;
class QComboBox;

class GuardOptions : public QWidget {
    Q_OBJECT

public:
    // `memoryBytes` is this machine's memory (MemTotal).
    GuardOptions(const FanController& fans, OptionBinding<bool> simulators, OptionBinding<std::int64_t> ceilingMB,
                 std::uint64_t memoryBytes, QWidget* parent = nullptr);

    // The bindings of the settings window: the user defaults "overloadGuardSimulators"
    // (missing counts as on) and "overloadGuardCeilingMB" (missing counts as 12288).
    static OptionBinding<bool> storedSimulators();
    static OptionBinding<std::int64_t> storedCeiling();

    // Shows the bound values and the helper's state anew.
    void reload();

    // The custom ceiling editor while it is open.
    CeilingEditor* editor() const;
    // The gigabytes the custom editor works on.
    int customGB() const { return customGB_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chosen(int index);
    void openEditor();

    const FanController& fans_;
    OptionBinding<bool> simulators_;
    OptionBinding<std::int64_t> ceilingMB_;
    int memoryGB_;
    int customGB_ = 10;
    CheckRow* simulatorsCheck_ = nullptr;
    QComboBox* ceiling_ = nullptr;
    HelperNeededLine* helper_ = nullptr;
    QPointer<CeilingEditor> editor_;
};
