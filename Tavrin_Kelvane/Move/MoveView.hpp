#pragma once
// The move window's content: an agent's pending proposal, the target disk, the folders
// that can be moved with their sizes and what moving them means, the folders already on
// an external disk, the outcome of the last action, and the buttons. It draws what its
// model holds and changes the model only through its actions, the check boxes and the
// disk picker. Rebuilt after each change of the model, once the event that changed it
// is over.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class MoveModel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

class MoveView : public QWidget {
public:
    MoveView(MoveModel& model, std::function<void()> close, QWidget* parent = nullptr);

    MoveModel& model() const { return model_; }

    // What tests press and read: the buttons, an item's check box, a moved folder's
    // bring-back button (by the item's or record's id), the disk picker (none with one
    // usable disk), and every text shown, top to bottom.
    QPushButton* moveButton() const { return moveButton_; }
    QPushButton* doneButton() const { return doneButton_; }
    QPushButton* otherFolderButton() const { return otherFolder_; }
    QCheckBox* checkBox(const std::string& id) const;
    QPushButton* restoreButton(const std::string& id) const;
    QComboBox* diskPicker() const { return picker_; }
    std::vector<std::string> texts() const;
    // Rebuilds now rather than after the current event.
    void rebuildNow();
    // 500 wide (wider only when something cannot be narrower), as high as that needs.
    QSize sizeHint() const override;

private:
    void scheduleRebuild();
    void rebuild();

    MoveModel& model_;
    std::function<void()> close_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* moveButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QPushButton* otherFolder_ = nullptr;
    QComboBox* picker_ = nullptr;
    bool pending_ = false;
};
