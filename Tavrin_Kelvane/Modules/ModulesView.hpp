#pragma once
// The companion modules as the owner sees them: a header with its explanation, the
// notice that former features now live in modules, and one row per module with its
// symbol, name, version and whether it runs, its description and what can be done now
// (install, the step of an install or update, connect, update, open) and the last
// failure. ModuleUpdateBanner: one line per module with a newer release.
//
// Texts that come from the maker's feed or a failure are shown as plain text.

#include <QWidget>

#include <functional>
#include <map>
#include <string>

class CheckRow;
class ModulesModel;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct ModuleApp;

class ModulesView : public QWidget {
public:
    static constexpr int width = 520;

    // The model is refreshed each time the view is shown (and then checked for updates
    // with `checkOnShow`) and redrawn at its every change.
    explicit ModulesView(ModulesModel& model, QWidget* parent = nullptr, bool checkOnShow = false);

    void redraw();
    // The row's parts, for the module with this id (null while not shown).
    QLabel* notice() const { return notice_; }
    QLabel* stepLine(const std::string& id) const;
    QLabel* errorLine(const std::string& id) const;
    QPushButton* button(const std::string& id, const QString& title) const;
    CheckRow* toggle(const std::string& id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* row(const ModuleApp& app);

    ModulesModel& model_;
    bool checkOnShow_ = false;
    QLabel* notice_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::map<std::string, QWidget*> shown_;
};

class ModuleUpdateBanner : public QWidget {
public:
    // `open` brings the modules pane to the front.
    ModuleUpdateBanner(ModulesModel& model, std::function<void()> open, QWidget* parent = nullptr);
    void redraw();

private:
    ModulesModel& model_;
    std::function<void()> open_;
    QVBoxLayout* lines_ = nullptr;
};

// The main window sidebar's footer: "Дополнения" and a button per connected module that
// opens it; hidden while none is connected. Refreshes the model each time it is shown.
class ModulesFooter : public QWidget {
public:
    explicit ModulesFooter(ModulesModel& model, QWidget* parent = nullptr);
    void redraw();
    QList<QPushButton*> buttons() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ModulesModel& model_;
    QVBoxLayout* lines_ = nullptr;
};
