#pragma once
// The main window as far as this build has it: a plain window that shows one section.
// Only the queue is built; asking for another section keeps the one it shows. It never
// opens by itself at launch. While it is on screen the monitor is told it is watched.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

class Monitor;
class QVBoxLayout;

class MainWindow : public QWidget {
public:
    // Closes the menu-bar panel, then opens or raises the window, at `section` when that
    // section is built.
    static void show(Monitor& monitor, std::optional<MainSection> section = std::nullopt);
    // The window, when it was opened; one for the whole run.
    static MainWindow* existing();

    MainSection section() const { return section_; }
    QWidget* content() const { return content_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit MainWindow(Monitor& monitor);
    void showSection(MainSection section);

    QPointer<Monitor> monitor_;
    MainSection section_ = MainSection::queue;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
};
