#pragma once
// The Macs section: a header with the Mac picker ("Все Mac", this Mac, each paired Mac;
// buttons side by side when they fit, else a pop-up menu), for a paired Mac its screen
// button and "Забыть этот Mac", and "Добавить Mac…"; below it the grid of all Macs, this
// Mac's page or a paired Mac's page. This Mac's status is made from the monitor's latest
// sample the way paired devices get it. Adding opens the add-a-Mac panel over the window
// and selects the Mac it added. The page shown follows its Mac in place, so a menu or an
// alert opened from it stays open. The selection starts at "all" and is not kept. While the
// view is on screen it counts as one watcher of the list, so the links are up.

#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "Tavrin_Kelvane/Macs/MacDetail.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Remote {
class MacPeer;
}
class AllMacsView;
class IgnoredQuitBanner;
class Monitor;
class MyMacs;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScreenButton;
class SheetOverlay;

class MyMacsView : public QWidget {
public:
    struct Options {
        // The name of this Mac; empty: the device name.
        std::string localName;
        // The relay's host in the link lines; empty: the relay's own.
        std::string relayHost;
    };

    MyMacsView(Monitor& monitor, MyMacs& macs, Options options = {}, QWidget* parent = nullptr);
    ~MyMacsView() override;

    // "all", "this" or a paired Mac's id.
    const std::string& selection() const { return selection_; }
    void select(const std::string& key);
    // Opens the add-a-Mac panel over the window.
    void startAdding();

    // The picker's choices as shown, and whether the buttons (not the menu) show.
    QStringList pickerTexts() const;
    bool pickerIsSegmented() const;
    AllMacsView* allMacs() const;
    MacDetail* detail() const;
    ScreenButton* screenButton() const { return screen_; }
    QPushButton* forgetButton() const { return forget_; }
    QPushButton* addButton() const { return add_; }
    QWidget* adding() const;
    // This Mac's status now.
    const std::optional<RemoteStatus>& localStatus() const { return local_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<Remote::MacPeer> selectedPeer() const;
    void rebuildPicker();
    void fitPicker();
    void rebuildHeader();
    void rebuildContent();
    void refreshContent();
    void showIgnoredQuit();
    MacDetail::Options localOptions() const;
    void monitorChanged();
    void peerChanged(const Remote::MacPeer* peer);

    void watch(bool on);

    Monitor& monitor_;
    MyMacs& macs_;
    // The list as long as it lives, and whether this view counts as its watcher.
    QPointer<MyMacs> watched_;
    bool watching_ = false;
    Options options_;
    std::string selection_ = "all";
    std::string shownKey_;  // the selection the content was made for
    std::optional<RemoteStatus> local_;
    QHBoxLayout* header_ = nullptr;
    QStackedWidget* picker_ = nullptr;
    QWidget* segments_ = nullptr;
    QComboBox* menu_ = nullptr;
    QWidget* peerActions_ = nullptr;
    ScreenButton* screen_ = nullptr;
    QPushButton* forget_ = nullptr;
    QPushButton* add_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    MacDetail* detail_ = nullptr;  // the page shown, within the content
    QVBoxLayout* thisColumn_ = nullptr;  // this Mac's content: the banner over the page
    QWidget* banner_ = nullptr;
    IgnoredQuitBanner* bannerView_ = nullptr;
    QPointer<SheetOverlay> sheet_;
};
