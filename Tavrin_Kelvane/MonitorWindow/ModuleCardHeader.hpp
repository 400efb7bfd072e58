#pragma once
// The header of a module's card: the module's symbol, its title, then its links (the
// system monitor for the processor and memory, the fan settings, the disk space) and,
// on the page's details card, the close button. Also the rule by which a module's card
// shows on its own.

#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

class Monitor;
class QToolButton;

namespace ModuleLinks {

struct Link {
    std::string_view symbol;
    const char* tooltip;
};
// The module's header links, in order; none for most.
std::vector<Link> of(MonitorModule module);
// Whether the module's card shows when framed on its own: the health, processor, memory
// and disk cards always, the others only with the readings they draw.
bool framedCardShows(MonitorModule module, const VantorSnapshot& snapshot);

}  // namespace ModuleLinks

class ModuleCardHeader : public QWidget {
public:
    // `close`: what the close button does; none: no close button.
    ModuleCardHeader(MonitorModule module, Monitor& monitor, std::function<void()> close, QWidget* parent = nullptr);

    const std::vector<QToolButton*>& links() const { return links_; }
    QToolButton* closeButton() const { return close_; }

private:
    void follow(MonitorModule module);

    Monitor& monitor_;
    std::vector<QToolButton*> links_;
    QToolButton* close_ = nullptr;
};
