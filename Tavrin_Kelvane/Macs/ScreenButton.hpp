#pragma once
// "Экран": opens a paired Mac's screen in the desktop's VNC viewer, carried through the
// encrypted link. The press asks the other Mac through its link; the link opens a
// loopback listener whose connections it carries there, and the viewer is pointed at
// "vnc://127.0.0.1:PORT" (the desktop's handler of the vnc scheme). A refusal, or no
// answer within 15 seconds, is told in an alert. Usable only while the link is up, and
// not again until the answer came; while it asks, a turning indicator takes the place of
// its symbol and title.

#include "RemoteCore/MacPeer.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

class Spinner;

#include <memory>
#include <optional>
#include <string>

class ScreenButton : public QPushButton {
public:
    static constexpr const char* toolTipText =
        "Экран того Mac в программе просмотра VNC, через зашифрованную связь Kelvane. Тот Mac спросит пароль "
        "своей учётной записи. Качество задаётся в программе просмотра VNC.";

    // The alert's text for a refusal; none (an answer without a port) reads as no answer.
    static std::string refusalText(std::optional<RemoteScreen::Refusal> refusal);

    explicit ScreenButton(std::shared_ptr<Remote::MacPeer> peer, QWidget* parent = nullptr);

    // The peer's link state changed.
    void refresh();
    bool asking() const { return asking_; }
    // The refusal shown, while its alert is open.
    const std::optional<std::string>& problem() const { return problem_; }
    QMessageBox* alert() const { return alert_; }
    // The turning indicator, shown while asking.
    Spinner* spinner() const { return spinner_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ask();
    void showLabel();
    void opened(std::optional<std::uint16_t> port, std::optional<RemoteScreen::Refusal> refusal);

    std::weak_ptr<Remote::MacPeer> peer_;
    bool asking_ = false;
    std::optional<std::string> problem_;
    QPointer<QMessageBox> alert_;
    Spinner* spinner_ = nullptr;
    QSize labelHint_;
};
