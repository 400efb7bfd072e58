#pragma once
// A Mac's load at a glance: its name and a line under it, its level as a coloured word,
// the processor, memory and disk meters, its health, temperature and busiest app, on a
// rounded tile outlined in the level's colour. Without a status it says "Нет данных". The
// name, the line under it and the app's name are one line each, cut short with an ellipsis
// where the card is narrower than they are; the figures are always whole, and the card is
// never narrower than they need.
// Made anew whenever its inputs change; a paired Mac's card is made with
// `MacCardTexts::linkLine` and `MacCardTexts::shownStatus`.

#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <QWidget>

#include <optional>
#include <string>

class MacCard : public QWidget {
public:
    MacCard(const std::string& name, const std::string& subtitle, const std::optional<RemoteStatus>& status,
            QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> outline_;
};
