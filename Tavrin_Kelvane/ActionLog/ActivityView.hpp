#pragma once
// The main window's event log: a search field and "Служебные записи" over the lines of
// the action log, newest first, or a word that there is nothing. It shows the monitor's
// own entries until it has read the log, reads the newest 500 entries (from the log's end)
// when it comes on screen and again every 5 seconds while it is there; the selected entry
// stays selected across them. The checkbox is kept under "logShowService".

#include "VantorCore/Store/Action.hpp"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Monitor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTimer;

class ActivityView : public QWidget {
public:
    static constexpr int newest = 500;
    static constexpr int reloadMs = 5000;

    struct Options {
        std::optional<std::filesystem::path> log;  // none: the data directory's action log
        std::function<Date()> now;                 // none: the clock
    };

    ActivityView(Monitor& monitor, Options options = {}, QWidget* parent = nullptr);

    // Reads the newest entries of the log again and redraws.
    void reload();

    QLineEdit* searchField() const { return search_; }
    QCheckBox* serviceBox() const { return service_; }
    // The lines listed now (empty while the empty state shows).
    std::vector<std::string> lines() const;
    QListWidget* list() const { return list_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyText() const { return emptyText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();

    QPointer<Monitor> monitor_;
    Options options_;
    std::optional<std::vector<VantorStore::Action>> loaded_;
    QLineEdit* search_ = nullptr;
    QCheckBox* service_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QTimer* tick_ = nullptr;
};
