#pragma once
// The panel in which the owner pastes another Mac's pairing link: the field takes a link
// from the clipboard when the panel is made, "Добавить" hands the field to the paired
// Macs' list and says why a link was refused, and on success tells `added` the new Mac's
// id and closes. "Отмена" (Escape) closes without adding; Return adds while the field
// holds anything.

#include <QWidget>

#include <functional>
#include <string>

class MyMacs;
class QLabel;
class QLineEdit;
class QPushButton;

class AddMacSheet : public QWidget {
public:
    static constexpr int width = 480;
    static constexpr const char* ownLinkText = "Это ссылка этого же Mac.";
    static constexpr const char* notALinkText = "Это не ссылка Tavrin Kelvane для связи.";

    AddMacSheet(MyMacs& macs, std::function<void(const std::string& id)> added, std::function<void()> dismiss,
                QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* error() const { return error_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* cancelButton() const { return cancel_; }

    void add();

private:
    MyMacs& macs_;
    std::function<void(const std::string&)> added_;
    std::function<void()> dismiss_;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
