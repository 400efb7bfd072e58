#pragma once
// The lending side of guest jobs, under the row of a paired Mac that may send jobs here:
// after how many idle minutes this Mac counts as free, and how much memory one guest job
// may take. Both settings are this Mac's, the same in every row; a row reads them once,
// when it is made, and writes each choice at once. "Другой…" opens the custom-size editor
// and leaves the picker on the size in force until the editor is accepted.

#include "LinkCore/RemoteIdentity.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class CeilingEditor;
class QComboBox;
class QLabel;

class RunnerDeviceOptions : public QWidget {
public:
    static constexpr std::int64_t other = -1;  // the tag of "Другой…"; never stored

    explicit RunnerDeviceOptions(const RemoteIdentity::Device& device, QWidget* parent = nullptr);

    // 4, 6, 8 and 12 GB, with a shown size above 0 that is none of them among them, ascending.
    static std::vector<std::int64_t> memoryChoices(std::int64_t ceilingMB);

    QComboBox* minutesPicker() const { return minutesPicker_; }
    QComboBox* ceilingPicker() const { return ceilingPicker_; }
    QLabel* note() const { return note_; }
    std::int64_t minutes() const { return minutes_; }
    std::int64_t ceilingMB() const { return ceilingMB_; }
    // While the custom-size editor is open, and the gigabytes it starts at.
    bool custom() const { return custom_; }
    int customGB() const { return customGB_; }
    CeilingEditor* editor() const;

    void setMinutes(std::int64_t minutes);
    // A picker tag: a size in megabytes, 0 ("Как для ИИ") or `other`.
    void setCeiling(std::int64_t tag);
    void applyCustom(int gb);

private:
    void showCeiling();
    void openEditor();

    std::int64_t minutes_;
    std::int64_t ceilingMB_;
    bool custom_ = false;
    int customGB_ = 6;
    QComboBox* minutesPicker_ = nullptr;
    QComboBox* ceilingPicker_ = nullptr;
    QLabel* note_ = nullptr;
    QPointer<CeilingEditor> editor_;
};
