#pragma once
// The one confirmation asked before a program is force-quit. Its first button,
// "Закрыть принудительно", is the only way to confirm: no button is the default, so
// Return does nothing; Escape and "Отмена" cancel.

#include <QMessageBox>
#include <QPushButton>

#include <memory>

class ForceQuitAlert : public QMessageBox {
public:
    explicit ForceQuitAlert(const QString& name, QWidget* parent = nullptr);

    [[nodiscard]] QAbstractButton* forceButton() const { return force_; }
    [[nodiscard]] QAbstractButton* cancelButton() const { return cancel_; }
    // Whether the owner chose to force-quit (only after the alert was answered).
    [[nodiscard]] bool confirmed() const { return clickedButton() == force_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void withoutDefault();

    QPushButton* force_;
    QPushButton* cancel_;
};

// A ready alert for the program `name`, not shown yet.
std::unique_ptr<ForceQuitAlert> forceQuitAlert(const QString& name);
