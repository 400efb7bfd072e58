/*
 * Joins a check row to a getter and setter pair, with an optional note below. A click calls the
 * setter and then reload, which reads the getter, so the box shows what the binding now holds
 * rather than what was clicked.
 */
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include <string>

SettingsToggle::SettingsToggle(const QString& title, std::optional<QString> why, OptionBinding<bool> value,
                               QWidget* parent)
    : QWidget(parent), value_(std::move(value)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    check_ = new CheckRow(
        title,
        [this](bool on) {
            value_.set(on);
            reload();
        },
        this);
    layout->addWidget(check_);
    if (why) {
        why_ = paneNote(*why, this);
        // Under the title, not under the box.
        why_->setContentsMargins(check_->box()->sizeHint().width() + 6, 0, 0, 0);
        layout->addWidget(why_);
    }
    reload();
}

void SettingsToggle::reload() { check_->setChecked(value_.get()); }

// Each closure owns its copy of the key, since a string_view may point at text that is gone by the
// time it runs.
OptionBinding<bool> SettingsToggle::stored(std::string_view key, bool fallback) {
    return {[key = std::string(key), fallback] { return StoredOptions::flag(key, fallback); },
            [key = std::string(key)](bool on) { StoredOptions::setFlag(key, on); }};
}
