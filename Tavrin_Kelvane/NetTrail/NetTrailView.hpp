#pragma once
// The owner's view of the network trail, the main window's trail section: for one chosen
// day, which AI sessions reached which services and network owners, with how many bytes,
// which owners were new, and how well the collector works; and the trail's few controls
// (the day, an owner marked as expected, learning again, Mac notices, delete, off, on).
// It only watches. Everything shown comes from the keeper, or for a past day from that
// day's file (read again only once the file changed); it is laid out anew whenever the
// keeper publishes.

#include "Tavrin_Kelvane/NetTrail/PastDayFile.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class NetTrailKeeper;
class QComboBox;
class QMenu;
class QVBoxLayout;

class NetTrailView : public QScrollArea {
public:
    struct Options {
        // The wall clock; by default the system's.
        std::function<Date()> now;
        // The machine's name under the day's figures; by default the device name.
        std::function<QString()> source;
        // Where the past days' files are; by default the trail's days folder.
        std::filesystem::path days;
        // The language of the day's freshness note; by default this process's.
        AppLanguage language = Language::current();
    };

    // Today is shown first; the keeper is asked to read its files anew once shown.
    NetTrailView(NetTrailKeeper& keeper, Options options, QWidget* parent = nullptr);

    const std::string& date() const { return date_; }
    // The day picker and settings menu, present while the trail is on.
    QComboBox* dayPicker() const { return picker_; }
    QMenu* settingsMenu() const { return menu_; }
    // The delete confirmation while it is up.
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    // Past-day files read so far.
    int pastDayReads() const { return pastDay_.reads(); }
    // Lays the view out anew (as a keeper publication does).
    void redraw();

    // The whole page, so a window or a render can give it its full height.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const std::optional<NetTrailDay>& shownDay(const std::string& today);
    QWidget* header(QWidget* parent, const std::optional<NetTrailDay>& day, const std::string& today, Date now);
    QWidget* offPage(QWidget* parent);
    QWidget* newOwnerCard(QWidget* parent, const NetTrailDay& day);
    QWidget* sessionCard(QWidget* parent, const NetTrailSessionDay& session);
    void askToDelete();

    NetTrailKeeper& keeper_;
    Options options_;
    std::string date_;
    PastDayFile pastDay_;
    std::optional<NetTrailDay> none_;
    bool refreshed_ = false;
    QWidget* page_ = nullptr;
    QComboBox* picker_ = nullptr;
    QMenu* menu_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};
