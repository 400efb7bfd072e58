#pragma once
// The page of one Mac: while nothing is known of it, a turning indicator over the line
// under its name; otherwise its load card, why it is loaded, the other Mac's last answer,
// its running apps in the owner's order ("appSort", shared with every such list) with
// buttons to close or force-close them, and the AI agents' tasks with a stop button.
// Texts that come from the other Mac are shown as plain text. Made anew whenever its
// inputs change; `forPeer` makes the page of a paired Mac, whose actions go through its
// link.

#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "VantorCore/Readings/AppSort.hpp"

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
    // How far the page is scrolled, so a page made anew for the same Mac stays where it was.
    int scrollOffset() const;
    void setScrollOffset(int offset);

private:
    void buildForm(const RemoteStatus& status);
    void fillApps();

    Options options_;
    AppSort sortKey_ = AppSort::impact;
    QScrollArea* scroll_ = nullptr;
    QComboBox* sort_ = nullptr;
    QVBoxLayout* apps_ = nullptr;
    QLabel* notice_ = nullptr;
    std::vector<AppRow> appRows_;
    std::vector<TaskRow> taskRows_;
};
