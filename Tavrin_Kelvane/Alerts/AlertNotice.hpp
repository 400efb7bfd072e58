#pragma once
// What the owner reads about the alert rules: each rule's title, shown beside its switch
// and as the title of its notices, and the title and body of the notice a fired alert
// posts. The texts are Russian and pass through the application's translation keyed by
// themselves; the alert's detail is filled in afterwards and never translated.

#include "VantorCore/Alerts/AlertWatch.hpp"

#include <QString>

namespace AlertNotice {

struct Text {
    QString title;
    QString body;
    bool operator==(const Text&) const = default;
};

QString ruleTitle(AlertRule rule);

// The notice for a fired alert; a drive alert is titled by its disk's level.
Text forAlert(const AlertWatch::Fired& fired);

}  // namespace AlertNotice
