#pragma once
// The assistant connector in the remote-access section: its switch; the connect window of
// 10 minutes, the only time a new assistant gets in; the sign-in waiting for the code the
// browser shows; this Mac's name for the assistant with the connector's name and address
// to paste; the granted connections with "Отозвать"; what the connector may do; and the
// last calls. Everything lives in the connector's files of the remote folder, which the
// session host writes too: they are read every second while the section is shown (the
// action log from its end), and each change the owner makes is written at once.
//
// Work that may wait runs on threads of its own, so the window keeps drawing: the host
// start when the switch goes on, and revoking, which waits for the grants' lock. After a
// write the switch shows the settings as the file holds them, not the owner's wish. Texts
// the other party chose (the app's name, where its code goes) are shown as plain text
// without control or format characters.

#include "RemoteCore/MacPeer.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "VantorCore/Store/Action.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLayout;
class QVBoxLayout;

class ClaudeRemoteSection : public QWidget {
public:
    static constexpr int callsShown = 20;
    static constexpr int callsRead = 200;

    struct Options {
        // Shown in place of the first read of the files (renders).
        std::optional<ClaudeRemote::Approval> pending;
        std::optional<Date> until;
        // `tavvan`, which starts the session host; none: no host is started.
        std::optional<std::filesystem::path> tool;
        std::string socket;  // empty: the usual socket
        double startTimeout = 5.0;
        std::chrono::milliseconds tick{1000};
        std::function<Date()> now;
        // The paired Macs whose names the assistant would confuse with this one's; none
        // given: "watchedMacs".
        std::function<std::vector<Remote::MacPeer::Paired>()> peers;
        // The folder "Добавить папку…" chose; none given: a folder dialog.
        std::function<std::optional<std::string>()> chooseFolder;
        // The newest `count` actions, newest first; none given: the action log's end.
        std::function<std::vector<VantorStore::Action>(int count)> actions;
    };

    explicit ClaudeRemoteSection(Options options, QWidget* parent = nullptr);

    const ClaudeRemote::Settings& settings() const { return settings_; }
    const std::vector<ClaudeRemote::Grant>& grants() const { return grants_; }
    const std::optional<ClaudeRemote::Approval>& pending() const { return pending_; }
    const std::vector<VantorStore::Action>& calls() const { return calls_; }
    bool checking() const { return checking_; }
    // While a host start or a revocation runs on its worker.
    bool starting() const { return starting_; }
    int revoking() const { return revoking_; }

    QCheckBox* enabledSwitch() const { return switch_; }
    QWidget* body() const { return body_; }
    // The parts of the shown block, while they are shown.
    QLineEdit* codeField() const { return codeField_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* denyButton() const { return deny_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLineEdit* nameField() const { return nameField_; }
    QLabel* connectorName() const { return connectorName_; }
    QLabel* twinWarning() const { return twin_; }
    QPushButton* copyButton(const std::string& key) const;
    // One per grant, in file order.
    std::vector<QPushButton*> revokeButtons() const;
    QToolButton* allowedHeader() const { return allowedHeader_; }
    QToolButton* callsHeader() const { return callsHeader_; }
    QCheckBox* writeFilesBox() const { return writeFiles_; }
    QCheckBox* commandsBox() const { return commands_; }
    QCheckBox* ownerSessionsBox() const { return ownerSessions_; }
    QPushButton* addFolderButton() const { return addFolder_; }
    std::vector<QPushButton*> removeFolderButtons() const;

    // The owner's actions, as the controls do them.
    void switchTo(bool on);
    void openWindow();
    void cancelWindow();
    void submitCode();
    void deny();
    void revoke(const std::string& id);
    void applyName();
    void copy(const std::string& key, const std::string& value);
    void addFolder();
    void removeFolder(const std::string& path);
    // What each tick does.
    void refresh();

    // The paired Mac whose default name for the assistant is the typed one.
    std::optional<std::string> nameTwin() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Date now() const { return options_.now(); }
    void save(const ClaudeRemote::Settings& wanted);
    void display();
    void buildState();
    void buildGrants();
    void buildAllowed();
    void buildCalls();
    QWidget* nameBlock(QWidget* parent, bool withConnectorRow);
    QWidget* addressRow(QWidget* parent);
    QPushButton* copyButtonFor(const std::string& key, const std::string& value, QWidget* parent);
    QWidget* pendingBlock(QWidget* parent);
    QWidget* windowBlock(QWidget* parent);
    QWidget* idleBlock(QWidget* parent);
    void nameEdited();
    void forgetNameWithin(QLayout& box);

    Options options_;
    ClaudeRemote::Settings settings_;
    std::vector<ClaudeRemote::Grant> grants_;
    std::optional<ClaudeRemote::Approval> pending_;
    std::optional<ClaudeRemote::Outcome> outcome_;
    std::optional<Date> until_;
    QString code_;
    bool checking_ = false;
    std::optional<std::string> copied_;
    QString name_;
    std::vector<VantorStore::Action> calls_;
    std::vector<Remote::MacPeer::Paired> peers_;
    bool showAllowed_ = false;
    bool showCalls_ = false;
    bool starting_ = false;
    int revoking_ = 0;

    QCheckBox* switch_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* stateBox_ = nullptr;
    QVBoxLayout* grantsBox_ = nullptr;
    QVBoxLayout* allowedBox_ = nullptr;
    QVBoxLayout* callsBox_ = nullptr;
    QPointer<QLineEdit> codeField_;
    QPointer<QPushButton> connect_;
    QPointer<QPushButton> deny_;
    QPointer<QPushButton> open_;
    QPointer<QPushButton> cancel_;
    QPointer<QLineEdit> nameField_;
    QPointer<QLabel> connectorName_;
    QPointer<QLabel> twin_;
    std::vector<std::pair<std::string, QPointer<QPushButton>>> copyButtons_;
    std::vector<QPointer<QPushButton>> revokeButtons_;
    QPointer<QToolButton> allowedHeader_;
    QPointer<QToolButton> callsHeader_;
    QPointer<QCheckBox> writeFiles_;
    QPointer<QCheckBox> commands_;
    QPointer<QCheckBox> ownerSessions_;
    QPointer<QPushButton> addFolder_;
    std::vector<QPointer<QPushButton>> removeFolders_;
    // What each part was last built from; a part is built anew only when it changes.
    std::vector<std::string> shownKeys_ = std::vector<std::string>(4, "none yet");
    QTimer tick_;
};
