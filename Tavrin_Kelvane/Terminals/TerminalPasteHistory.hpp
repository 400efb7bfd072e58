#pragma once
// The texts recently pasted into any terminal pane, most recent first, each once, at most
// 30; kept in memory for the run only. Offered again in the paste-history menu.

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

class TerminalPasteHistory {
public:
    static constexpr std::size_t limit = 30;
    static constexpr int titleLength = 80;

    const std::vector<std::string>& items() const { return items_; }
    // Puts `text` first, dropping its earlier occurrences and what goes past the limit.
    void add(const std::string& text);

    // An entry as its menu item shows it: line feeds as " ⏎ ", cut to 80 characters.
    static QString menuTitle(const std::string& entry);

private:
    std::vector<std::string> items_;
};
