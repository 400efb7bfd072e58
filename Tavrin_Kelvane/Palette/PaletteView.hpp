#pragma once
// A command palette, 560 × 380: a search field over the ranked commands (at most 200),
// the first row selected. Typing ranks the commands anew and selects the first row; the
// arrows move the selection within the list; Return or a click runs a command through
// `run`; Escape calls `close`. An empty result reads "Ничего не нашлось".

#include "Tavrin_Kelvane/Palette/PaletteCommand.hpp"
#include "VantorCore/Palette/CommandPalette.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

class PaletteView : public QWidget {
public:
    static constexpr int width = 560;
    static constexpr int height = 380;
    static constexpr int shownAtMost = 200;

    struct Options {
        std::vector<PaletteCommand> commands;
        CommandPalette::UsageMap usage;
        std::function<Date()> now;
        std::function<void(const PaletteCommand&)> run;
        std::function<void()> close;
        QString prompt;
    };

    explicit PaletteView(Options options, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QListWidget* list() const { return list_; }
    QLabel* emptyLine() const { return empty_; }
    // The ids of the rows shown, in order.
    std::vector<std::string> shownIds() const;
    // The commands are listed anew (the query and selection stay).
    void setCommands(std::vector<PaletteCommand> commands, CommandPalette::UsageMap usage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rerank();
    void matchListToPanel();
    void runRow(int row);

    Options options_;
    std::vector<CommandPalette::Prepared> prepared_;
    std::vector<std::size_t> shown_;  // indexes into the commands
    QLineEdit* field_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
};
