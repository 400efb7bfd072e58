#pragma once
// What the move window's rows and buttons say and allow, decided from the model and the
// file system at the moment they are drawn.

#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <string>

class MoveModel;

namespace MoveViewTexts {

// Where a moved folder is: on its disk when something exists at its destination; else a
// stand-in on this machine when it has one; else unavailable.
std::string movedPlaceText(const Relocation::Record& record, AppLanguage language);
// "Перенести выбранное" below 1 byte, else "Перенести" and the size.
std::string moveButtonTitle(std::int64_t selectedBytes, AppLanguage language);
// A chosen disk, something ticked, no move or bring-back running, no refresh measuring,
// no picked folder being sized.
bool moveButtonEnabled(const MoveModel& model);
// Something exists at the destination and no move or bring-back is running.
bool restoreEnabled(const MoveModel& model, const Relocation::Record& record);

}  // namespace MoveViewTexts
