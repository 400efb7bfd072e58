#pragma once
// All Macs at a glance: a grid of load cards, this Mac's first and then the paired Macs' in
// the list's order, in as many columns of at least 250 points as the width holds. A click
// on a card selects that Mac ("this" or the peer's id). With no paired Mac the grid is
// followed by a line that invites the owner to add one. A change of one Mac remakes only
// its card.

#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QPushButton;

class AllMacsView : public QScrollArea {
public:
    static constexpr int minimumColumn = 250;
    static constexpr int spacing = 14;
    static constexpr int inset = 16;

    struct Options {
        std::string localName;
        std::optional<RemoteStatus> local;
        std::vector<std::shared_ptr<Remote::MacPeer>> peers;
        std::string relayHost;
        std::function<void(const std::string& key)> select;
        std::function<void()> add;
    };

    explicit AllMacsView(Options options, QWidget* parent = nullptr);

    void setLocal(const std::optional<RemoteStatus>& local);
    // The card of that peer made anew; nothing for a peer not shown.
    void peerChanged(const Remote::MacPeer* peer);

    // The cards in order (this Mac's first).
    const std::vector<QWidget*>& cards() const { return cards_; }
    int columns() const { return columns_; }
    QPushButton* addButton() const { return add_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeCard(std::size_t index);
    void replaceCard(std::size_t index);
    void place();

    Options options_;
    QWidget* page_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> cards_;
    int columns_ = 0;
    QPushButton* add_ = nullptr;
};
