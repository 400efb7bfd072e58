#pragma once
// The disk card: a block per volume (pressing one opens the main window's disk section),
// the read and write rates with their history, the processes that read and write most,
// a health section per NVMe drive and per external hard disk, and the notes on external
// disks whose SMART is not read now or at all.

#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"

#include <functional>
#include <string>

namespace Cards {

class DiskCard final : public StackCard {
public:
    // Opens the disk section at the volume mounted at `path`.
    using OpenVolume = std::function<void(Monitor& monitor, const std::string& path)>;

    explicit DiskCard(QWidget* parent = nullptr, OpenVolume open = {});
    void present(const CardInputs& inputs) override;

private:
    OpenVolume open_;
    Monitor* monitor_ = nullptr;
};

}  // namespace Cards
