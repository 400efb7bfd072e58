#pragma once
// The App Store Connect key form: folded at first; the two identifiers, the key's state,
// "Убрать" while a key is stored and "Сохранить" while both fields hold something. Only the
// identifiers are stored ("testflight.json"); the private key stays in its own file.

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TestFlightKeyView : public QWidget {
public:
    explicit TestFlightKeyView(std::function<void()> recheck, QWidget* parent = nullptr);

    static QString keyState();

    QToolButton* disclosure() const { return disclosure_; }
    QLineEdit* keyField() const { return keyID_; }
    QLineEdit* issuerField() const { return issuerID_; }
    QLabel* state() const { return state_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* removeButton() const { return remove_; }

private:
    void refresh();

    std::function<void()> recheck_;
    QToolButton* disclosure_ = nullptr;
    QWidget* body_ = nullptr;
    QLineEdit* keyID_ = nullptr;
    QLineEdit* issuerID_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* remove_ = nullptr;
};
