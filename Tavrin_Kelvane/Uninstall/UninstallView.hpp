#pragma once
// The whole content of the uninstaller window, top to bottom: the agent's proposal, the
// delete-mode caption, the search field, the app list, the selected app's details, the
// outcome line, the panel of files that could not be removed, the delete-at-once choice
// and the bottom bar ("Выбрано: …", "Готово" and the removal button). It draws what the
// model holds and follows its changes.

#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class UninstallAppList;
class UninstallModel;

class UninstallView : public QWidget {
public:
    UninstallView(UninstallModel& model, std::function<void()> close, UninstallWidgets::Hooks hooks = {},
                  QWidget* parent = nullptr);

    UninstallAppList* appList() const { return list_; }
    QLineEdit* search() const { return search_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* doneButton() const { return done_; }
    QCheckBox* deleteNowChoice() const { return deleteNow_; }

    // The removal button's action: asks first for permanent deletion, and for a running
    // app forced to quit, then removes.
    void removeSelected();

private:
    void refresh();
    QWidget* banner();

    UninstallModel& model_;
    std::function<void()> close_;
    UninstallWidgets::Hooks hooks_;
    QVBoxLayout* column_ = nullptr;
    QWidget* bannerSlot_ = nullptr;
    QWidget* captionSlot_ = nullptr;
    QLineEdit* search_ = nullptr;
    UninstallAppList* list_ = nullptr;
    QWidget* detailsSlot_ = nullptr;
    QWidget* outcomeSlot_ = nullptr;
    QWidget* failuresSlot_ = nullptr;
    QCheckBox* deleteNow_ = nullptr;
    QLabel* chosenSize_ = nullptr;
    QWidget* busy_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* primary_ = nullptr;
};
