#pragma once
// A settings checkbox: its title and, when given, a why line under it in smaller secondary
// text, wrapping as far as it needs. The value is read through `get` when the row is made
// and at `reload`, and every change the owner makes goes to `set`.

#include "Tavrin_Kelvane/Options/StoredOptions.hpp"

#include <QWidget>

#include <optional>

class CheckRow;
class QLabel;

class SettingsToggle : public QWidget {
public:
    SettingsToggle(const QString& title, std::optional<QString> why, OptionBinding<bool> value,
                   QWidget* parent = nullptr);

    void reload();
    CheckRow* check() const { return check_; }
    QLabel* why() const { return why_; }

    // A binding to a flag of the application's settings document, `fallback` when none is stored.
    static OptionBinding<bool> stored(std::string_view key, bool fallback);

private:
    OptionBinding<bool> value_;
    CheckRow* check_ = nullptr;
    QLabel* why_ = nullptr;
};
