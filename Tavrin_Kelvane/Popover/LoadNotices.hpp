#pragma once
// The load page's short notices: the low-space links ("Очистка…", "Место на диске…")
// while the boot volume has less free space than the owner's threshold, one row per
// disconnected disk that holds moved folders, and the low-power line.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/Popover/MovedFolders.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class LinkButton;
class QVBoxLayout;
class RowButton;

class LoadNotices : public QWidget {
    Q_OBJECT

public:
    explicit LoadNotices(QWidget* parent = nullptr);

    // `lowDiskGB`: the owner's threshold as stored, absent when unset.
    void display(const SystemMetrics& metrics, std::optional<std::int64_t> lowDiskGB,
                 const std::vector<Relocation::Record>& movedAway);

    QWidget* lowSpaceLinks() const { return lowSpace_; }
    const std::vector<RowButton*>& movedRows() const { return movedRows_; }
    // The rows of the disconnected disks, as one list.
    QWidget* movedList() const { return moved_; }
    QWidget* lowPowerLine() const { return lowPower_; }

Q_SIGNALS:
    // "Очистка…", "Место на диске…" and the moved-folders rows lead to their sections.
    void openSection(MainSection section);

private:
    QVBoxLayout* stack_ = nullptr;
    QWidget* lowSpace_ = nullptr;
    QWidget* moved_ = nullptr;
    QVBoxLayout* movedLayout_ = nullptr;
    std::vector<MovedFolders::Row> shownMoves_;
    std::vector<RowButton*> movedRows_;
    QWidget* lowPower_ = nullptr;
};
