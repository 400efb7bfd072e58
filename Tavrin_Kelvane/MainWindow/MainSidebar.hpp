#pragma once
// The main window's sidebar: the listed sections, group by group in the sidebar's order,
// `top` without a header and every other group under its header; each row the section's
// symbol (where one is drawn) and title, and its badge at the trailing edge. One section
// is always selected; choosing a row calls `chosen`. The sidebar is never narrower than its
// widest row with its badge needs, at any text size: it may grow past its usual widths.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/MainWindow/SectionBadges.hpp"

#include <QListWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class MainSidebar : public QListWidget {
public:
    static constexpr int minimumWidth = 190;
    static constexpr int idealWidth = 220;
    static constexpr int maximumWidth = 280;

    MainSidebar(const std::vector<MainSection>& listed, std::function<void(MainSection)> chosen, QWidget* parent = nullptr);

    // Selects the section's row without calling `chosen`.
    void select(MainSection section);
    std::optional<MainSection> selected() const;
    // The headers and titles as listed, headers included.
    QStringList rowTexts() const;

    void setBadge(MainSection section, std::optional<SectionBadges::Badge> badge);
    std::optional<SectionBadges::Badge> badge(MainSection section) const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QListWidgetItem* rowOf(MainSection section) const;
    // Holds the widths to what the widest row needs.
    void fitWidth();

    std::function<void(MainSection)> chosen_;
    std::map<MainSection, SectionBadges::Badge> badges_;
    bool selecting_ = false;
};
