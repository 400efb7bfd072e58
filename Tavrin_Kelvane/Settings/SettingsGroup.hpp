#pragma once
// A titled box of settings rows: the title small, semibold and secondary over a rounded
// box lightly tinted with the text colour, the rows stacked inside it.

#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

class QLabel;
class QLayout;
class QVBoxLayout;

class SettingsGroup : public QWidget {
public:
    explicit SettingsGroup(std::optional<QString> title, QWidget* parent = nullptr);

    void add(QWidget* row);
    void add(QLayout* row);
    QLabel* title() const { return title_; }
    QWidget* box() const { return box_; }

private:
    QLabel* title_ = nullptr;
    QWidget* box_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

// A wrapping note in the callout font and secondary colour, with `code` spans set as code:
// every text between two backticks.
QLabel* settingsNote(const QString& text, QWidget* parent);

// A UTF-8 text of the core as a QString.
inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
