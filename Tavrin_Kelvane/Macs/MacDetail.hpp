#pragma once
// The page of one Mac: while nothing is known of it, a turning indicator over the line
// under its name; otherwise its load card, why it is loaded, the other Mac's last answer,
// its running apps in the owner's order ("appSort", shared with every such list) with
// buttons to close or force-close them, and the AI agents' tasks with a stop button.
// Texts that come from the other Mac are shown as plain text. New inputs are shown in place:
// the sort menu, the rows of the same apps and tasks and the scroll position stay, and while
// the sort menu is open or the force-quit alert runs the newest inputs wait until it closes.
// `forPeer` makes the page of a paired Mac, whose actions go through its link.

#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "VantorCore/Readings/AppSort.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class MacDetail : public QWidget {
public:
    struct Options {
        std::optional<RemoteStatus> status;  // none: the waiting page
        std::string subtitle;
        std::function<void(const RemoteApp& app, bool force)> quit;
        std::function<void(const RemoteTask& task)> stop;
        std::optional<std::string> notice;
        // Asks the owner whether to force-quit the app `name`; none: the force-quit alert.
        std::function<bool(const std::string& name)> confirmForceQuit;
    };

    explicit MacDetail(Options options, QWidget* parent = nullptr);
    // The page of a paired Mac: its status while its link is up, its link line, its last
    // answer; quit and stop sent through the link.
    static MacDetail* forPeer(const std::shared_ptr<Remote::MacPeer>& peer, const std::string& relayHost,
                              QWidget* parent = nullptr);
    static Options peerOptions(const std::shared_ptr<Remote::MacPeer>& peer, const std::string& relayHost);

    // Shows new inputs on this page.
    void update(Options options);

    bool waiting() const { return !options_.status; }
    QComboBox* sortPicker() const { return sort_; }
    // The apps' rows in their order: name, figures, and the buttons they have.
    struct AppRow {
        QString name, figures;
        QPushButton* close = nullptr;
        QPushButton* force = nullptr;
    };
    const std::vector<AppRow>& appRows() const { return appRows_; }
    struct TaskRow {
        QString name, figures;
        QPushButton* stop = nullptr;
    };
    const std::vector<TaskRow>& taskRows() const { return taskRows_; }
    QLabel* noticeLabel() const { return notice_; }

private:
    bool held() const;
    void showLater();
    void apply(Options options);
    void showWaiting();
    void buildForm();
    void fillSummary();
    void fillApps();
    void fillTasks();
    void forceQuit(const RemoteApp& app);

    Options options_;
    std::optional<Options> pending_;  // inputs that came while the page was held
    bool confirming_ = false;
    AppSort sortKey_ = AppSort::impact;
    QPointer<QWidget> waiting_;
    QLabel* waitingLine_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* summary_ = nullptr;
    QComboBox* sort_ = nullptr;
    QVBoxLayout* apps_ = nullptr;
    QVBoxLayout* tasks_ = nullptr;
    QLabel* notice_ = nullptr;
    std::vector<AppRow> appRows_;
    std::vector<RemoteApp> shownApps_;
    std::vector<QLabel*> appFigures_;
    std::vector<TaskRow> taskRows_;
    std::vector<RemoteTask> shownTasks_;
    std::vector<QLabel*> taskFigures_;
};
