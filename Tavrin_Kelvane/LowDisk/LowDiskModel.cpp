#include "Tavrin_Kelvane/LowDisk/LowDiskModel.hpp"

void LowDiskModel::announce() { Q_EMIT changed(); }
